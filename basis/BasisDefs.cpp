#include "basis/BasisDefs.h"
