#include "basis/NameValueList.h"
