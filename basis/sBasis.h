#pragma once
// The basis unit: settings registry, text helpers, text ids and message boxes, codec, dates.
#include "basis/BasisDefs.h"
#include "basis/Codec.h"
#include "basis/Color.h"
#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/NameValueList.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
