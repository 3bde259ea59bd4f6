#include "basis/MsgBox.h"
