#include "basis/Codec.h"
