/*
 * Builds the leak report as a tree of layout blocks and has it saved as a file. generate() reads
 * the fonts, logo and pictures on a worker, sets up the document, lets addSections() fill it and
 * moves it into PdfApi::saveDocument(), whose path it yields. The build functions turn plain
 * values into blocks and keep no state. The font faces are locals of generate(), which awaits the
 * save before it returns, so they outlast the writing.
 */
#include "api/pdf_vxr_api.h"

#include "api/pdf_api.h"
#include "data/storage_manager.h"
#include "pdf/containers.h"
#include "pdf/font_face.h"
#include "pdf/text.h"
#include "report/block_helpers.h"
#include "utils/assets.h"
#include "utils/number_text.h"
#include "utils/utils.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <optional>
#include <stdexcept>
#include <variant>

using namespace pdf;
using report::dateOf;
using report::make;

namespace {

const QString kRegularFont = QStringLiteral("fonts/NotoSansSC-Regular.ttf");
const QString kBoldFont = QStringLiteral("fonts/NotoSansSC-Bold.ttf");
const QString kDefaultLogo = QStringLiteral("images/Logo_default_white.png");
const QString kDefaultPicture = QStringLiteral("images/defaultPic.png");

// In points: 0.5 / 2.54 * 72 = 14.17.
constexpr double kSpaceBelowHeader = 14.17; // 0.5 cm
constexpr double kSpaceAboveFooter = 14.17;

// `what` names the kind of file in the error text, as in "Cannot read the logo file <path>:
// <reason>".
QByteArray readWhole(const QString &path, const QString &what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read the %1 %2: %3").arg(what, path, file.errorString()).toStdString());
    return file.readAll();
}

using Loaded = std::variant<PdfVXRApi::Resources, QString>;

} // namespace

// Runs on a worker and reports failure by throwing; generate() turns the exception into a value
// there.
PdfVXRApi::Resources PdfVXRApi::loadResources(const QString &appPath, const QString &logoPath,
                                              const QString &projectId, const std::vector<Leak> &leaks)
{
    Resources r;
    r.regularFont = assets::read(kRegularFont);
    r.boldFont = assets::read(kBoldFont);
    const QByteArray defaultLogo = assets::read(kDefaultLogo);
    // An empty path or a missing file falls back to the default logo, but a logo file that exists
    // and cannot be opened ends the report with an error.
    if (QFileInfo(logoPath).isFile())
        r.logo = ImageSource::fromData(readWhole(logoPath, QStringLiteral("logo file")), logoPath);
    else
        r.logo = ImageSource::fromData(defaultLogo, kDefaultLogo);

    // Made once up front and used for each picture that is not set or not found, so a lost photo
    // does not stop the report.
    const ImageSource defaultPicture = ImageSource::fromData(assets::read(kDefaultPicture), kDefaultPicture);
    const QString folder = StorageManager::projectFolder(appPath, projectId) + QLatin1Char('/');
    // A leak's picture is read from its file only when the page showing it is
    // written; here it is only found.
    auto pictureAt = [&](const QString &url) {
        const QString path = folder + url;
        return !url.isEmpty() && QFileInfo(path).isFile() ? ImageSource::fromFile(path) : defaultPicture;
    };
    // Filled from the full list of leaks, while the list section is given the selected ones: a
    // selected leak that is not in `leaks` has no entry in either map.
    for (const Leak &leak : leaks) {
        r.firstPictures.insert(leak.id, pictureAt(leak.image1_url));
        r.secondPictures.insert(leak.id, pictureAt(leak.image2_url));
    }
    return r;
}

// `input` is taken by value so that it lives in the coroutine's frame; the references taken from
// it below stay valid across both awaits.
QCoro::Task<QString> PdfVXRApi::generate(Input input)
{
    // Copies for the worker, which then does not depend on this coroutine's frame while it reads.
    const QString appPath = input.folders.app;
    const QString logoPath = input.folders.logo;
    const QString projectId = input.project.id;

    // Files and assets are read on a worker.
    QFuture<Loaded> loading = QtConcurrent::run([appPath, logoPath, projectId, leaks = input.leaks]() -> Loaded {
        // A failure travels back as the text alternative of the variant and is thrown again after
        // the await.
        try {
            return loadResources(appPath, logoPath, projectId, leaks);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    });
    Loaded loaded = co_await loading;
    if (const QString *error = std::get_if<QString>(&loaded))
        throw std::runtime_error(error->toStdString());
    // Cannot throw, since the error alternative has been dealt with above. The reference points
    // into `loaded`, which lives until the coroutine ends.
    const Resources &resources = std::get<Resources>(loaded);

    // The faces stay registered until the document has been written.
    const FontFace regular(resources.regularFont, kRegularFont);
    const FontFace bold(resources.boldFont, kBoldFont);

    Document document;
    // The theme names the fonts by family, so both faces must exist before it is set.
    document.setTheme(Theme{regular.family(), bold.family()});
    // Photos at 85 rather than the writer's 94: about 40 % fewer bytes at print
    // size, no difference to see on paper (docs/PERFORMANCE.md shows a crop of both).
    document.setPhotoQuality(kPhotoQuality);
    // Without a customer name the text ends at "survey" instead of at a dangling "for".
    const QString &customerName = input.customer.name;
    document.setProperties({QStringLiteral("Leak Report: ") + input.project.name, input.company.name,
                            customerName.isEmpty() ? QStringLiteral("Compressed-air leak survey")
                                                   : QStringLiteral("Compressed-air leak survey for ") + customerName,
                            QStringLiteral("VXR")});
    addSections(document, resources, input);

    // The document is given away here, so every section must be in it by now. Awaiting the task
    // keeps this frame, and with it both font faces, alive until the file is written.
    QCoro::Task<QString> saving = PdfApi::saveDocument(input.fileName, std::move(document), input.folders.output);
    const QString path = co_await std::move(saving);
    co_return path;
}

// The order of the calls is the order of the sections in the report. The three statistics sections
// are computed from all of `leaks`, whereas the summary and the list are given `selectedLeaks`
// only. `input` belongs to generate() and outlives the writing, so blocks may refer to it.
void PdfVXRApi::addSections(Document &document, const Resources &resources, const Input &input)
{
    const Project &project = input.project;
    const Customer &customer = input.customer;
    const std::vector<Leak> &leaks = input.leaks;
    const std::vector<Leak> &selectedLeaks = input.selectedLeaks;
    const ReportOptions &options = input.options;
    // One header block for every page, so the logo is decoded and embedded once.
    const BlockPtr header = buildPageHeader(resources.logo);
    // Each returned reference is used only until the next section is added. Keep it that way:
    // adding a section may move the earlier ones, depending on how the document stores them.
    auto newSection = [&]() -> Section & {
        Section &s = document.addSection();
        s.header = header;
        // A function rather than a finished block, because the text needs the page's number and
        // the total count.
        s.footer = &PdfVXRApi::buildPageFooter;
        return s;
    };

    Section &front = newSection();
    front.add(buildCustomHeader(QStringLiteral("Leak Report"), 16));
    front.add(make<Spacer>(cm(1)));
    front.add(buildServiceCompanyLogo(resources.logo));
    front.add(make<Spacer>(cm(1.5)));
    front.add(buildCustomHeader(QStringLiteral("Project Info"), 14));
    front.add(buildProjectInfo2(project, customer));
    front.add(make<Divider>());
    front.add(buildCustomHeader(QStringLiteral("Service Company"), 14));
    front.add(buildServiceCompanyInfo2(input.company));
    front.add(make<Divider>());
    front.add(buildCustomHeader(QStringLiteral("Project Summary"), 14));
    front.add(buildProjectSummary2(project, input.summary));
    front.add(make<Divider>());

    // Left out when nothing is selected, even if the option is on; the list section further down
    // is added in either case.
    if (options.summary && !selectedLeaks.empty())
        newSection().add(buildSummarySection(project, selectedLeaks, options.energy, [&options](const QString &id) {
            // A leak without a repair entry gets a default-constructed value here, not an error.
            return options.repairs.value(id);
        }));
    // Tested first because the comparison is dereferenced in the call.
    if (options.comparison)
        newSection().add(buildComparisonSection(*options.comparison));
    newSection().add(buildLeakStatisticsPage(leaks, project));
    newSection().add(buildGroupStatisticsPage(leaks, project));
    newSection().add(buildLeakGradeStatisticsPage(leaks, project));

    Section &list = newSection();
    list.add(buildCustomHeader(QStringLiteral("List of Leakages"), 14));
    list.add(make<Divider>());
    list.add(buildLeakList(selectedLeaks, project, resources.firstPictures, resources.secondPictures));

    Section &notes = newSection();
    notes.add(buildCustomHeader(QStringLiteral("Notes/Additional Info"), 14));
    notes.add(make<Divider>());
    notes.add(buildProjectNote(project));
}

BlockPtr PdfVXRApi::buildPageHeader(const ImageSource &logo)
{
    auto picture = make<Picture>(logo, Qt::AlignRight);
    picture->setHeight(14);
    // The margins run left, top, right, bottom, so the space lies between the logo and the page's
    // content.
    return make<Padding>(QMarginsF(0, 0, 0, kSpaceBelowHeader), picture);
}

BlockPtr PdfVXRApi::buildPageFooter(int page, int pageCount)
{
    auto text = make<Text>(QStringLiteral("Page %1 of %2").arg(page).arg(pageCount), TextStyle{}, Qt::AlignRight);
    // Here the second margin, the top one, is set, which keeps the content off the page number.
    return make<Padding>(QMarginsF(0, kSpaceAboveFooter, 0, 0), text);
}

BlockPtr PdfVXRApi::buildCustomHeader(const QString &title, double fontSize)
{
    // Never left alone at the foot of a page.
    auto heading = make<KeepTogether>(make<Column>(std::vector<BlockPtr>{
        make<Text>(title, TextStyle{}.withSize(fontSize).withBold()),
        make<Spacer>(cm(0.3)),
    }));
    // KeepTogether holds the title and its gap in one piece; this flag binds that piece to the
    // block added next, so the order in which addSections() adds blocks matters.
    heading->setKeepWithNext(true);
    return heading;
}

// The label column has a fixed width, so values in successive rows start at the same position; the
// value takes the rest of the row and wraps within it.
BlockPtr PdfVXRApi::buildText(const QString &label, double labelWidth, const QString &value)
{
    auto valueText = make<Text>(value);
    valueText->setWrap(Text::Wrap::Words);
    return make<Row>(std::vector<Row::Cell>{Row::fixed(labelWidth, make<Text>(label)), Row::flex(1, valueText)});
}

BlockPtr PdfVXRApi::buildTitleValueUnitText(const QString &title, double titleWidth, const QString &unit,
                                            const QString &value, double valueWidth)
{
    // A number wider than its box stays on one line and reaches out to the left.
    auto valueText = make<Text>(value, TextStyle{}, Qt::AlignRight);
    valueText->setWrap(Text::Wrap::Words);
    auto unitText = make<Text>(unit);
    unitText->setWrap(Text::Wrap::Words);
    // With a title width of 150 and a value width of 60, the number's right edge is at 150 + 60 -
    // 10 = 200 and the unit starts at 210. If the title wraps, bottom alignment puts the number
    // and unit level with its last line.
    return make<Row>(std::vector<Row::Cell>{
        Row::fixed(titleWidth, make<Text>(title)),
        Row::fixed(valueWidth, make<Padding>(QMarginsF(0, 0, 10, 0), valueText), Qt::AlignBottom),
        Row::flex(1, unitText, Qt::AlignBottom),
    });
}

BlockPtr PdfVXRApi::buildServiceCompanyLogo(const ImageSource &logo)
{
    auto picture = make<Picture>(logo, Qt::AlignRight);
    picture->setHeight(60);
    return make<Padding>(QMarginsF(0, 0, 0, cm(0.5)), picture);
}

BlockPtr PdfVXRApi::buildProjectInfo2(const Project &project, const Customer &customer)
{
    // Blank label for the continuation lines, which puts them under the first address line. Rows
    // are made for empty fields too, so the block has the same eight rows for every customer.
    const QString gap = QStringLiteral("    ");
    return make<Column>(std::vector<BlockPtr>{
        buildText(QStringLiteral("Project Name: "), 100, project.name),
        buildText(QStringLiteral("Customer: "), 100, customer.name),
        buildText(QStringLiteral("Address: "), 100, customer.address1),
        buildText(gap, 100, customer.address2),
        buildText(gap, 100, customer.zip + QLatin1Char(' ') + customer.city),
        buildText(gap, 100, customer.country),
        buildText(QStringLiteral("Start Date: "), 100, dateOf(project.create_at)),
        buildText(QStringLiteral("End Date: "), 100, dateOf(project.update_at)),
    });
}

BlockPtr PdfVXRApi::buildServiceCompanyInfo2(const ServiceCompany &company)
{
    // The same blank label as in buildProjectInfo2(), so both address blocks line up at 100.
    const QString gap = QStringLiteral("    ");
    return make<Column>(std::vector<BlockPtr>{
        buildText(QStringLiteral("Name: "), 100, company.name),
        buildText(QStringLiteral("Address: "), 100, company.address1),
        buildText(gap, 100, company.address2),
        buildText(gap, 100, company.zip + QLatin1Char(' ') + company.city),
        buildText(gap, 100, company.country),
        buildText(QStringLiteral("Contact: "), 100, company.contact_email),
        buildText(QStringLiteral("       "), 100, company.contact_phone),
    });
}

BlockPtr PdfVXRApi::buildProjectSummary2(const Project &project, const ProjectSummary &summary)
{
    // The widths 150 and 60 must be the same in every row for the numbers and units to line up.
    // The count has no unit and passes blanks. Losses and the cost per unit show two decimals, the
    // total costs none. With a volume unit of "m3" the last title reads "Cost/m3:".
    return make<Column>(std::vector<BlockPtr>{
        buildTitleValueUnitText(QStringLiteral("Total Number of Leaks:"), 150, QStringLiteral("  "),
                                QString::number(summary.total_leak_num), 60),
        buildTitleValueUnitText(QStringLiteral("Total estimate losses: "), 150, project.flow_unit,
                                numtext::fixed(summary.total_leak_loss, 2), 60),
        buildTitleValueUnitText(QStringLiteral("Total estimate costs: "), 150, project.currency_unit,
                                numtext::fixed(summary.total_leak_cost, 0), 60),
        buildTitleValueUnitText(QStringLiteral("Operation hour/year:"), 150, QStringLiteral("Hours"),
                                QString::number(project.operating_hour_per_year), 60),
        buildTitleValueUnitText(QStringLiteral("Cost/") + project.volume_unit + QLatin1Char(':'), 150,
                                project.currency_unit, numtext::fixed(project.cost_per_unit, 2), 60),
    });
}

BlockPtr PdfVXRApi::buildProjectNote(const Project &project)
{
    // An empty note gives an empty text under the heading; the notes section itself is still
    // added.
    return make<Text>(project.note, TextStyle{}, Qt::AlignHCenter);
}
