#include "basis/DateTime.h"
