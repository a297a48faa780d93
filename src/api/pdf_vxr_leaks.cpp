// The list of leakages of the leak report: one block per selected leak.

#include "api/pdf_vxr_api.h"

#include "pdf/containers.h"
#include "pdf/picture.h"
#include "pdf/text.h"
#include "report/block_helpers.h"
#include "utils/number_text.h"
#include "utils/utils.h"

using namespace pdf;
using report::dateOf;
using report::make;

namespace {

constexpr double kRuleThickness = 1;

BlockPtr bold(const QString &text)
{
    return make<Text>(text, TextStyle{}.withBold());
}

// The tag column holds the last three characters of a tag on one line, wide
// (W) or CJK ones too, in every row of the block so that the columns align.
Row::Cell tagCell(BlockPtr tag = nullptr)
{
    return Row::flex(2, std::move(tag)).atLeastAsWideAs(QStringLiteral("WWW\n\u56FD\u56FD\u56FD"));
}

// Rows 1 to 3: Tag, gap, Leak Info, gap, Losses in the ratio 2 : 1 : 20 : 1 : 8.
BlockPtr infoRow(BlockPtr tag, BlockPtr info, BlockPtr losses)
{
    return make<Row>(std::vector<Row::Cell>{tagCell(std::move(tag)), Row::flex(1), Row::flex(20, std::move(info)),
                                            Row::flex(1), Row::flex(8, std::move(losses))});
}

// Rows 4 to 6: Tag, gap, left field, gap, right field, empty in the ratio 2 : 1 : 9 : 2 : 9 : 9.
// The right field's value may run on into the empty column rather than wrap
// ("6.50 bar" is wider than what the 90 pt label leaves of its own column).
BlockPtr fieldRow(BlockPtr left, BlockPtr right)
{
    return make<Row>(std::vector<Row::Cell>{tagCell(), Row::flex(1), Row::flex(9, std::move(left)), Row::flex(2),
                                            Row::flex(9 + 9, std::move(right))});
}


} // namespace

QString PdfVXRApi::shortTag(const QString &tag)
{
    // Three characters, not three UTF-16 units: a character outside the basic
    // plane stays whole.
    qsizetype start = tag.size();
    for (int taken = 0; taken < 3 && start > 0; ++taken) {
        --start;
        if (start > 0 && tag[start].isLowSurrogate() && tag[start - 1].isHighSurrogate())
            --start;
    }
    return tag.mid(start);
}

BlockPtr PdfVXRApi::buildLeakList(const std::vector<Leak> &leaks, const Project &project,
                                  const PictureMap &firstPictures, const PictureMap &secondPictures)
{
    auto column = make<Column>();
    for (const Leak &leak : leaks)
        column->add(buildLeak2(leak, project, firstPictures.value(leak.id), secondPictures.value(leak.id)));
    return column;
}

BlockPtr PdfVXRApi::buildLeak2(const Leak &leak, const Project &project, const ImageSource &firstPicture,
                               const ImageSource &secondPicture)
{
    // Pictures fill their column; they are drawn shorter only where the block
    // would not fit on an empty page.
    auto first = make<Picture>(firstPicture);
    auto second = make<Picture>(secondPicture);
    auto notes = make<Row>(std::vector<Row::Cell>{Row::flex(3), Row::flex(5, make<Text>(QStringLiteral("Notes:"))),
                                                  Row::flex(24, make<Text>(leak.note))});
    // At least 2 cm; a longer note makes the row taller rather than being cut.
    notes->setHeight(cm(2));

    auto content = make<Column>(std::vector<BlockPtr>{
        infoRow(bold(QStringLiteral("Tag")), bold(QStringLiteral("Leak Info")), bold(QStringLiteral("Losses"))),
        infoRow(make<Text>(shortTag(leak.tag)), buildText(QStringLiteral("Location:"), 60, leak.location),
                buildTitleValueUnitText(QStringLiteral("  "), 5, project.flow_unit,
                                        numtext::fixed(leak.calculate_loss, 2), 50)),
        infoRow(nullptr, buildText(QStringLiteral("Group:"), 60, leak.grp),
                buildTitleValueUnitText(QStringLiteral("  "), 5, project.currency_unit + QStringLiteral("/year"),
                                        numtext::fixed(leak.calculate_costs, 0), 50)),
        fieldRow(buildText(QStringLiteral("Grade:"), 60, QString::number(leak.leakage_grade)),
                 buildText(QStringLiteral("Sound Level:"), 90, numtext::fixed(leak.sound_level, 0) + QStringLiteral(" dB"))),
        fieldRow(buildText(QStringLiteral("Distance:"), 60,
                           numtext::fixed(leak.distance, 0) + QLatin1Char(' ') + project.distance_unit),
                 buildText(QStringLiteral("Pressure:"), 90,
                           numtext::fixed(leak.pressure, 2) + QLatin1Char(' ') + project.pressure_unit)),
        fieldRow(buildText(QStringLiteral("Recorded:"), 60, dateOf(leak.create_at)),
                 buildText(QStringLiteral("Last updated:"), 90, dateOf(leak.update_at))),
        notes,
        make<Row>(std::vector<Row::Cell>{Row::flex(3), Row::flex(12, first, Qt::AlignVCenter), Row::flex(2),
                                         Row::flex(12, second, Qt::AlignVCenter), Row::flex(3)}),
        make<Spacer>(cm(0.5)),
        // The rule right below the 0.5 cm, without the space a divider under a
        // heading has around it: with that, a block with 4:3 photos is 341 pt
        // high and two (682 pt) do not share the 669 pt body of a page.
        make<Divider>(kRuleThickness, kRuleThickness),
    });
    auto block = make<KeepTogether>(make<Padding>(QMarginsF(10, 10, 10, 10), content));
    block->setShrinkable({first, second});
    return block;
}
