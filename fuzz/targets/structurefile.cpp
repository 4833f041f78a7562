// A structure file of any bytes read, laid out and drawn; what it held is
// written, read back and written again unchanged, and merged into itself.

#include "fuzztarget.h"

#include "structure/structurefile.h"
#include "structure/structurelayout.h"
#include "structure/structurepaint.h"

#include <QImage>
#include <QPainter>

QUIB_FUZZ_TARGET(structurefile, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    StructureModel model;
    QString error;
    if (!StructureFile::read(bytes, StructureModel(), false, &model, &error)) {
        // Names the line at fault, counted from 1, and keeps nothing.
        const qsizetype dot = error.indexOf(u". sor: ");
        QUIB_FUZZ_CHECK(dot > 0 && error.left(dot).toLongLong() >= 1);
        QUIB_FUZZ_CHECK(model.isEmpty());
        return 0;
    }
    QUIB_FUZZ_CHECK(error.isEmpty());

    // Every record is laid out and drawn without harm, whatever it holds.
    DiagramOptions options;
    const DiagramFonts fonts = DiagramFonts::from(QFont());
    for (int look = 0; look < 4; ++look) {
        options.look = look;
        options.hideType = look == 1;
        DiagramLayout layout;
        layout.compute(model, options, fonts);
        QUIB_FUZZ_CHECK(layout.tables.size() == model.tables.size());
        QUIB_FUZZ_CHECK(layout.constrs.size() == model.constrs.size());
        QImage image(64, 64, QImage::Format_RGB32);
        QPainter painter(&image);
        DiagramColors colors;
        DrawStructure(painter, model, layout, options, colors, fonts, image.rect());
    }

    // Written once, it reads back and writes the same bytes again.
    const QByteArray written = StructureFile::write(model);
    StructureModel again;
    QUIB_FUZZ_CHECK(StructureFile::read(written, StructureModel(), false, &again, &error));
    QUIB_FUZZ_CHECK(again.tables.size() == model.tables.size());
    QUIB_FUZZ_CHECK(again.columns.size() == model.columns.size());
    QUIB_FUZZ_CHECK(again.constrs.size() == model.constrs.size());
    QUIB_FUZZ_CHECK(StructureFile::write(again) == written);

    // Merged into what it holds, every record comes again.
    StructureModel merged;
    QUIB_FUZZ_CHECK(StructureFile::read(written, again, true, &merged, &error));
    QUIB_FUZZ_CHECK(merged.tables.size() == again.tables.size());
    QUIB_FUZZ_CHECK(merged.columns.size() == again.columns.size());
    QUIB_FUZZ_CHECK(merged.constrs.size() == again.constrs.size());
    for (qsizetype i = 0; i < again.columns.size(); ++i) {
        // Shadow columns keep the table id that marks them.
        if (again.columns[i].TableId == StructureModel::ShadowTableId)
            QUIB_FUZZ_CHECK(merged.columns[i].TableId == StructureModel::ShadowTableId);
    }
    return 0;
}
