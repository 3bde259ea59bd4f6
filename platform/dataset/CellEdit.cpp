/*
 * Changes one cell for an item model: cursor move, edit state, assignment and optional post share
 * one try block, so an exception caught from whichever step leads to the same cancel and report.
 */
#include "platform/dataset/CellEdit.h"

#include "basis/Exceptions.h"

namespace ds {

CellEditResult EditCell(DataSet& dataSet, DataLink& link, Field& field, const QVariant& value, bool autoPost,
                        const std::function<void()>& moveToRow)
{
    CellEditResult result;
    try {
        moveToRow();
        // A refused edit leaves both done and failed false, which lets the caller tell it from an
        // error.
        if (!link.Edit())
            return result;
        if (value.typeId() == QMetaType::QString)
            field.SetAsString(value.toString());
        else
            field.SetValue(value);
        if (autoPost)
            dataSet.Post();
        result.done = true;
        return result;
    } catch (const Exception& e) {
        result.message = dynamic_cast<const EAbort*>(&e) ? QString() : e.message();
    } catch (const std::exception& e) {
        result.message = QString::fromLocal8Bit(e.what());
    }
    result.failed = true;
    try {
        dataSet.Cancel();
    } catch (...) {
        // A handler refused the cancel; the record stays in edit state for the user.
    }
    return result;
}

} // namespace ds
