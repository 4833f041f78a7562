/*
 * Forwards form translation and message formatting through two process-wide function pointers;
 * without them forms stay untouched and messages go through FormatText().
 */
#include "formtranslator.h"

#include "textformat.h"

namespace {
FormTranslatorFunction formTranslator = nullptr;
MessageFormatterFunction messageFormatter = nullptr;
} // namespace

void SetFormTranslator(FormTranslatorFunction translator)
{
    formTranslator = translator;
}

void TranslateSharedForm(QWidget *form, bool withCaption)
{
    if (formTranslator && form)
        formTranslator(form, withCaption);
}

void SetMessageFormatter(MessageFormatterFunction formatter)
{
    messageFormatter = formatter;
}

QString SharedMessage(int id, const QString &builtIn, const QVariantList &args)
{
    // An installed formatter gets the raw arguments and does the whole job; its result is not
    // formatted again.
    if (messageFormatter)
        return messageFormatter(id, builtIn, args);
    return FormatText(builtIn, args);
}
