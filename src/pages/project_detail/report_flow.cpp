#include "pages/project_detail/report_flow.h"

#include "api/pdf_api.h"
#include "api/pdf_vxr_api.h"
#include "pages/project_detail/comparison_section.h"
#include "state/storage.h"
#include "state/stores.h"
#include "platform/platform.h"
#include "utils/console.h"
#include "utils/utils.h"

#include <QCheckBox>
#include <QDir>
#include <QPointer>

#include <optional>

namespace report_flow {

QString reportFileName(const Project &project)
{
    QString time = Utils::formatDateFromSecondFromEpoch(project.create_at).left(19);
    time.replace(QLatin1Char(':'), QLatin1Char('_'));
    return QStringLiteral("report_") + project.name + QLatin1Char('_') + time + QStringLiteral(".pdf");
}

QCoro::Task<> run(MyProjectDetailPage &page, MyProjectDetailPage::Build inputs)
{
    QPointer<MyProjectDetailPage> guard(&page);
    const QString emptyFields = QStringLiteral("name or address1 can not be empty!");
    const QList<platform::DialogButton> yes{platform::DialogButton(QStringLiteral("yes"))};

    if (inputs.customer.name.isEmpty() || inputs.customer.address1.isEmpty()) {
        const QString title = QStringLiteral("Customer info error");
        co_await platform::showMessage(title, emptyFields, yes);
        co_return;
    }
    if (inputs.company.name.isEmpty() || inputs.company.address1.isEmpty()) {
        const QString title = QStringLiteral("Service Company info error");
        co_await platform::showMessage(title, emptyFields, yes);
        co_return;
    }

    // The print selection as it is now, not as it was when the page was built.
    if (!guard)
        co_return;
    std::vector<Leak> selected = page.selectedLeaks(inputs.leaks);
    ReportOptions options{page.summaryBox()->isChecked(), inputs.energy, {}, std::nullopt};
    const LeakState &leakState = stores::get<LeakState>();
    for (const Leak &leak : inputs.leaks) {
        if (const LeakRepair repair = leakState.repairOf(leak.id); repair.isFixed())
            options.repairs.insert(leak.id, repair);
    }
    // The comparison chosen on the page, as of its last build.
    if (page.comparison()->comparison())
        options.comparison = ReportComparison{*page.comparison()->chosenProject(), *page.comparison()->comparison(),
                                              page.comparison()->chosenIsLater()};
    for (const Leak &leak : selected)
        console::print(QStringLiteral("Print ") + leak.toString());

    const QString generateError = QStringLiteral("Generate PDF Error");
    std::optional<QString> error;
    QString fileName;
    QString path;
    try {
        fileName = reportFileName(inputs.project);
    } catch (const std::exception &e) {
        error = platform::errorText(e);
    }
    if (!error) {
        QCoro::Task<QString> generating =
            PdfVXRApi::generate(fileName, inputs.project, inputs.summary, inputs.customer, inputs.company,
                                inputs.leaks, std::move(selected),
                                {storage::appFolder(), storage::logoFile(), storage::documentsFolder()}, options);
        try {
            path = co_await std::move(generating);
        } catch (const std::exception &e) {
            error = platform::errorText(e);
        }
    }
    if (error) {
        QCoro::Task<> showing = platform::showError(QStringLiteral("Exception: "), generateError, *error);
        co_await std::move(showing);
        co_return;
    }

    const QString title = QStringLiteral("Generated PDF report for project: ") + inputs.project.name;
    const QString content = QStringLiteral("Output: ") + QDir::toNativeSeparators(storage::documentsFolder()) + QLatin1Char('\\') + fileName;
    const QList<platform::DialogButton> buttons{platform::DialogButton(QStringLiteral("Ok"), QStringLiteral("confirm")),
                                                platform::DialogButton(QStringLiteral("Open"), QStringLiteral("open"))};
    const std::optional<QString> answer = co_await platform::showMessage(title, content, buttons);
    if (answer != QLatin1String("open"))
        co_return;

    QCoro::Task<> opening = PdfApi::openFile(path);
    try {
        co_await std::move(opening);
    } catch (const std::exception &e) {
        error = platform::errorText(e);
    }
    if (error) {
        QCoro::Task<> showing =
            platform::showError(QStringLiteral("Exception: "), QStringLiteral("Open PDF Error"), *error);
        co_await std::move(showing);
    }
}

} // namespace report_flow
