#pragma once
// DataLink lives with DataSource; this header is here for the habit of including the
// class by its own name.
#include "platform/dataset/DataSource.h"
