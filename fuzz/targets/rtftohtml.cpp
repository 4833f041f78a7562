// RTF source text, as the editor holds it, converted to HTML: no crash, no
// undefined behaviour, no time out of proportion to the text.

#include "fuzztarget.h"

#include "editor/rtftohtml.h"
#include "editor/textfileformat.h"

QUIB_FUZZ_TARGET(rtftohtml, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static_cast<void>(RtfToHtml(DecodeTextFile(bytes).text));
    return 0;
}
