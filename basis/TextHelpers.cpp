#include "basis/TextHelpers.h"
