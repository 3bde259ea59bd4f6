/*
 * Puts the host's database name on a connection object, and user name and password each only when
 * not empty.
 */
#include "selection/HostConnection.h"

#include "platform/fbclient/Database.h"

void ApplyHostCredentials(fb::Database& database, const THostParams& params)
{
    database.SetDatabaseName(params.DatabaseName());
    if (!params.UserName().isEmpty())
        database.SetUserName(params.UserName());
    if (!params.Password().IsEmpty())
        database.SetPassword(params.Password());
}
