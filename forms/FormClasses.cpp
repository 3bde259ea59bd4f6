/*
 * Registers the streamable classes, which each form's constructor requests again, so the data
 * source is looked up by name before being registered.
 */
#include "forms/FormClasses.h"

#include "forms/sGrid.h"
#include "forms/sNavBar.h"
#include "platform/dataset/DataSource.h"
#include "platform/stream/ClassRegistry.h"
#include "platform/stream/widgets/StandardClasses.h"

void RegisterFormClasses()
{
    stream::RegisterStandardClasses();
    RegisterNavBarClasses();
    RegisterGridClasses();
    if (!stream::FindClass(u"ds::DataSource"))
        stream::RegisterClass<ds::DataSource>();
}
