// The reply of an "Access" or "NV" request: the document, its fault and its rows, read
// as NorvaneService reads them.
#include <exception>

#include "fuzz_input.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "services/reply_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString error;
    const std::optional<ReplyDocument> document = ReplyDocument::parse(FuzzInput::bytes(data, size), &error);
    // Bytes that do not parse end the run here, so everything below works on a document that
    // exists.
    if (!document)
        return 0;
    const int fault = document->findFirst(u"Fault");
    // 0 is a valid element index, so only a negative result means that no such element was found.
    if (fault >= 0) {
        const NorvaneException e = NorvaneService::faultError(*document, fault);
        (void)e.what();
    }
    for (const auto name : {u"Empresa", u"Empresa1", u"Session"}) {
        const QList<Row> rows = NorvaneService::rows(*document, name);
        // The try sits inside the loop, so an error raised for one name does not keep the later
        // names from being read.
        try {
            NorvaneService::checkErrors(rows);
        } catch (const NorvaneException&) {
        }
    }
    if (document->size() > 0) {
        (void)document->innerText(0);
        for (int child = document->firstChildElement(0); child >= 0;
             child = document->nextSiblingElement(0, child))
            (void)document->node(child).name;
    }
    return 0;
}
