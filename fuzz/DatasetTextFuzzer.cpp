// The dataset text reader on arbitrary text: into a closed table (structure from the
// header) and into an open node table (structure kept), then displayed as a stored
// selection definition.

#include "selection/NodeTable.h"
#include "selection/SelectionModel.h"

#include "platform/dataset/ToolDataSetToString.h"

#include "basis/BasisDefs.h"
#include "basis/Codec.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    BasisInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = AnsiToString(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        ds::MemTable closed;
        StringToMemTable(closed, text);
        DataSetToString(closed);
    } catch (const Exception&) {
    }
    try {
        TSelectionModel model(THostParams::FromText(QStringLiteral("Filter=F\r\nFilterSQL=1=1\r\n")));
        ds::MemTable& list = model.SelectionList();
        list.Append();
        list.FieldByName(SelectionFields::Definition)->SetAsString(text);
        list.Post();
        model.UseStoredTreeNumbers();
        model.DisplayCurrentSelection();
        model.BuildWhereText();
        model.BuildOrderText();
        model.ConfirmedResult();
    } catch (const Exception&) {
        // Values too long for a field, or SQL that would not be plain: reported errors.
    }
    return 0;
}
