// The two translation files, decoded as PosTranslationAssets::load decodes them.
#include <exception>

#include "fuzz_input.h"
#include "pos/services/texts/pos_translation_assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzInput::bytes(data, size);
    const QByteArray empty = QByteArrayLiteral("{}");
    try {
        // The input stands in for one file while the other is an empty object, so an exception
        // here comes from a single role.
        PosTranslationAssets::decode(bytes, empty);
        (void)PosTranslationAssets::text(QStringLiteral("pt-PT"), QStringLiteral("ui"), QStringLiteral("ok"));
        (void)PosTranslationAssets::text(QStringLiteral("en"), QStringLiteral("login"),
                                         QStringLiteral("user"));
    } catch (const std::exception&) {
    }
    // A separate try lets bytes refused in the first role still be tried in the second.
    try {
        PosTranslationAssets::decode(empty, bytes);
        (void)PosTranslationAssets::languageName(QStringLiteral("pt-PT"), QStringLiteral("en"));
        (void)PosTranslationAssets::languageName(QStringLiteral("fr"), QStringLiteral("pt"));
    } catch (const std::exception&) {
    }
    // The decoded texts belong to the class, not to this call; clearing them keeps one input from
    // affecting the next.
    PosTranslationAssets::clear();
    return 0;
}
