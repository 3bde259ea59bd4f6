// The XML reader and the selection file reader on arbitrary bytes: no crash, no hang,
// and whatever parses is written back to a document that parses again to the same text.

#include "selection/SelectionFiles.h"
#include "selection/SelectionModel.h"

#include "platform/xml/XmlDocument.h"

#include "basis/BasisDefs.h"
#include "basis/Codec.h"
#include "basis/Exceptions.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    BasisInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    xml::Document doc;
    bool read = true;
    try {
        doc.Read(bytes);
    } catch (const Exception&) {
        read = false;
    }
    if (read) {
        const QString text = doc.ToText();
        xml::Document again;
        if (!again.ParseText(text) || again.ToText() != text)
            std::abort();
    }
    const QString text = AnsiToString(bytes);
    doc.ParseText(text);

    // The same bytes as a DEFINITION text read into the node layout.
    TSelectionModel model;
    ds::MemTable& scratch = model.ScratchTable();
    scratch.FieldDefs() = model.NodeTable().FieldDefs();
    scratch.CreateTable();
    scratch.Open();
    try {
        ReadSelectionsXml(QString(), text, scratch, &model.FieldList);
        ReadSelectionsXml(QString(), text, model.SelectionList(), &model.FieldList);
    } catch (const Exception&) {
        // A record the data set refuses is an error of the data, reported to the caller.
    }
    return 0;
}
