#include "basis/Color.h"
