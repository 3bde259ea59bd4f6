#pragma once
// The connection the host's parameters name: DatabaseName always, DBUserName and
// DBpassword only when given (an embedded database needs neither).

#include "basis/HostParams.h"

namespace fb {
class Database;
}

void ApplyHostCredentials(fb::Database& database, const THostParams& params);
