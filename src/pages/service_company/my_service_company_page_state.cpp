/*
 * Keeps the service company form and its logo preview in step with the store and the logo file.
 * Store changes run build(), which refills untouched fields and refreshes the preview; Save,
 * upload and delete are coroutines that write first and then update the form or preview. Since the
 * page can close while they wait, they hold a QPointer to the state and test it before touching
 * members again. m_filled and m_filledVersion record what the form was based on, while
 * m_updateImage and m_previewGeneration decide which picture may still be shown.
 */
#include "pages/service_company/logo_preview.h"
#include "pages/service_company/my_service_company_page.h"
#include "pages/widgets/changed_elsewhere.h"
#include "platform/platform.h"
#include "state/live_refresh.h"
#include "state/media_cache.h"
#include "state/storage.h"
#include "state/stores.h"
#include "utils/console.h"
#include "utils/detach.h"

#include <QPointer>

#include <exception>

namespace {

// The company row has always been saved with this fixed stamp for both dates, and stored
// databases carry it; the company form keeps writing it so every row reads alike.
const QString fixedStamp = QStringLiteral("11111111111");
// Written into the record on each save, whichever file was uploaded; the preview finds the logo
// through storage::logoFile() instead.
const QString logoUrl = QStringLiteral("logo.img");

// Save prints the nine texts in this order, which is not the form's.
constexpr QString ServiceCompany::*printedTexts[] = {
    &ServiceCompany::name,          &ServiceCompany::address1,     &ServiceCompany::address2,
    &ServiceCompany::zip,           &ServiceCompany::city,         &ServiceCompany::country,
    &ServiceCompany::contact_email, &ServiceCompany::contact_name, &ServiceCompany::contact_phone};

} // namespace

// These only narrow the file chooser; whether a file is accepted depends on decoding its content
// in _uploadLogo().
const QStringList MyServiceCompanyPageState::logoExtensions = {QStringLiteral("bmp"),  QStringLiteral("jpg"),
                                                               QStringLiteral("jpeg"), QStringLiteral("png"),
                                                               QStringLiteral("gif"),  QStringLiteral("tiff")};

// The report flow looks the company up under the same "0", so a change here has to be made there
// too.
const QString MyServiceCompanyPageState::companyId = QStringLiteral("0");

// The page is the QObject parent, so the state is deleted with it and its connections end then.
// The constructor does not fill the form; that takes a call of build() once the page has its
// fields.
MyServiceCompanyPageState::MyServiceCompanyPageState(MyServiceCompanyPage *widget)
    : QObject(widget)
    , m_widget(widget)
    , m_logoFile(storage::logoFile())
{
    connect(&stores::get<ServiceCompanyState>(), &Store::changed, this, &MyServiceCompanyPageState::build);
    // An empty project id stands for the logo here, matching the empty id that bringLogo() passes
    // to refreshCopy(); notices about a project's files are ignored.
    connect(&media_cache::notifier(), &media_cache::Notifier::filesChanged, this, [this](const QString &projectId) {
        if (projectId.isEmpty())
            flows::detach(bringLogo());
    });
    flows::detach(bringLogo());
}

QCoro::Task<> MyServiceCompanyPageState::bringLogo()
{
    QPointer<MyServiceCompanyPageState> self(this);
    const bool brought = co_await media_cache::refreshCopy(QString());
    if (!self || !brought)
        co_return;
    // The logo keeps its path when its content is replaced, so the cache is emptied before the
    // preview loads that path again; otherwise the earlier picture could come back.
    platform::pictureCache().clear();
    self->_buildLogo();
}

// ---- build ----------------------------------------------------------------------------

void MyServiceCompanyPageState::build()
{
    ServiceCompanyState &store = stores::get<ServiceCompanyState>();
    ServiceCompany company;
    // Without a stored record the default-constructed company is used, and the form is filled from
    // that.
    if (auto stored = store.findServiceCompanyByID(companyId)) {
        company = *stored;
        console::print(QStringLiteral("read previous service company."));
    } else {
        console::print(QStringLiteral("create new service company with default setting"));
    }
    fillFields(company, store.versionOf(companyId));
    _buildLogo();
}

// A record that arrives after the page was opened (the stores still loading,
// another page creating it, another computer changing it) fills the fields the
// user has not touched; typed text is never overwritten. The form stands for
// the stored version unless a field typed in was changed there meanwhile.
void MyServiceCompanyPageState::fillFields(const ServiceCompany &company, const QString &version)
{
    // Three texts are compared per field: the stored one, the one last filled in, and the one on
    // screen. Say "Oslo" was filled in and the store now has "Bergen": a field still reading
    // "Oslo" becomes "Bergen", while one reading "Oslo 2" stays and marks the form as overtaken.
    bool overtaken = false;
    for (std::size_t i = 0; i < companyFields.size(); ++i) {
        QString ServiceCompany::*key = companyFields[i].key;
        TextFormField *field = m_widget->fieldAt(i);
        // The store did not change this field, so text typed in it is neither replaced nor counted
        // as a conflict.
        if (company.*key == m_filled.*key)
            continue;
        if (field->text() == m_filled.*key) {
            field->setText(company.*key);
            m_filled.*key = company.*key;
        } else {
            // m_filled keeps the old text for this field, so the next build finds the difference
            // again and the form stays overtaken.
            overtaken = true;
        }
    }
    // With a conflict the older version is kept, so that Save hands the store the version the user
    // really saw and the other computer's change can be noticed.
    if (!overtaken)
        m_filledVersion = version;
}

// Unlike fillFields() this compares nothing. Setting m_filled to the whole record makes the fields
// count as untouched, so later store changes flow into them again.
void MyServiceCompanyPageState::showStored()
{
    ServiceCompanyState &store = stores::get<ServiceCompanyState>();
    const ServiceCompany company = store.findServiceCompanyByID(companyId).value_or(ServiceCompany{});
    for (std::size_t i = 0; i < companyFields.size(); ++i)
        m_widget->fieldAt(i)->setText(company.*companyFields[i].key);
    m_filled = company;
    m_filledVersion = store.versionOf(companyId);
}

void MyServiceCompanyPageState::_buildLogo()
{
    if (!m_updateImage) {
        console::print(QStringLiteral("_buildLogo=> !_updateImage"));
        // Taking a new number makes loads still running out of date: if load 4 is decoding when
        // this build takes 5, its picture is dropped on arrival. That also holds when no file is
        // found, so a late load cannot refill the cleared preview.
        const quint64 generation = ++m_previewGeneration;
        if (storage::isFile(m_logoFile)) {
            console::print(QStringLiteral("load image file ") + m_logoFile);
            flows::detach(showLogoFile(m_logoFile, generation));
        } else {
            logoPreview()->clearPicture();
        }
    } else {
        setPreview(m_previewPicture);
    }
    console::print(QStringLiteral("_updated"));
}

QCoro::Task<> MyServiceCompanyPageState::showLogoFile(QString path, quint64 generation)
{
    QPointer<MyServiceCompanyPageState> self(this);
    // Counted down again once the load ends, even if its picture is then dropped. The count is a
    // member, so the check of `self` has to come before the decrement.
    ++m_pendingLoads;
    QCoro::Task<QImage> loading = platform::pictureCache().loadAsync(path, LogoPreview::decodeBounds());
    const QImage picture = co_await std::move(loading);
    if (!self)
        co_return;
    --m_pendingLoads;
    // An upload, a deletion or a later build may have changed the preview meanwhile.
    if (generation == m_previewGeneration && !m_updateImage)
        setPreview(picture);
}

// A null picture is a valid argument: it is how a deletion, or a load that yields no picture,
// empties the preview.
void MyServiceCompanyPageState::setPreview(const QImage &picture)
{
    if (picture.isNull())
        logoPreview()->clearPicture();
    else
        logoPreview()->setPicture(picture);
}

// ---- save -----------------------------------------------------------------------------

ServiceCompany MyServiceCompanyPageState::_makeServiceCompany() const
{
    // m_saved supplies the nine form texts; id, dates and logo name are not on the form and are
    // set on the copy.
    ServiceCompany company = m_saved;
    company.id = companyId;
    company.create_at = fixedStamp;
    company.update_at = fixedStamp;
    company.logo_url = logoUrl;
    return company;
}

QCoro::Task<> MyServiceCompanyPageState::_saveServiceCompany()
{
    if (!m_widget->validateForm())
        co_return;

    // m_saved takes the texts before the write, m_filled only after it succeeded. A failed save
    // therefore leaves the form counting as edited.
    for (std::size_t i = 0; i < companyFields.size(); ++i)
        m_saved.*companyFields[i].key = m_widget->fieldAt(i)->text();
    for (QString ServiceCompany::*key : printedTexts)
        console::print(m_saved.*key);
    const ServiceCompany company = _makeServiceCompany();
    ServiceCompanyState &store = stores::get<ServiceCompanyState>();
    const bool exists = store.findServiceCompanyByID(companyId).has_value();
    console::print(exists ? QStringLiteral("update service company") : QStringLiteral("create new service company"));

    QPointer<MyServiceCompanyPageState> self(this);
    // On a team server a company another computer changed since the fields
    // were filled is not overwritten unseen.
    QString expected = m_filledVersion;
    // The steps below refer to the local `expected`. It lives in this coroutine's frame, which
    // stays alive because the save is awaited here before the function returns.
    changed_elsewhere::Save steps;
    steps.title = QStringLiteral("Save Service Company Info");
    steps.what = QStringLiteral("This company");
    // A coroutine lambda reads its captures from the lambda object, so steps.write must outlive
    // the task it returns. The write itself does not depend on the page: `self` guards only the
    // form's bookkeeping afterwards.
    steps.write = [self, &store, &expected, company, exists]() -> QCoro::Task<> {
        if (exists)
            co_await store.updateShownServiceCompany(company, expected);
        else
            co_await store.createServiceCompany(company);
        // The form now stands for the record just written, so the version is read again; with the
        // old one the next Save would take this write for someone else's change.
        if (self) {
            self->m_filled = company;
            self->m_filledVersion = store.versionOf(companyId);
        }
    };
    steps.reload = []() -> QCoro::Task<> {
        const QString table = QStringLiteral("service_company");
        const QStringList ids{companyId};
        co_await live_refresh::reload(table, ids);
    };
    // Puts the stored record in the fields, replacing typed text; when the page has closed there
    // is nothing to refill.
    steps.dropEdits = [self] {
        if (self)
            self->showStored();
    };
    // For keeping one's own texts: the version expected moves up to the one now stored, so a
    // following write is checked against that instead of the version first shown.
    steps.takeStored = [&store, &expected] { expected = store.versionOf(companyId); };
    const changed_elsewhere::Result result = co_await changed_elsewhere::save(std::move(steps));
    if (result.outcome == changed_elsewhere::Outcome::Failed) {
        co_await platform::showError(QStringLiteral("Exception "), QStringLiteral("Save Service Company Info Error"),
                                     result.error);
        co_return;
    }
    if (result.outcome != changed_elsewhere::Outcome::Saved)
        co_return; // reloaded, or the question closed: what was typed stays
    co_await platform::showOk(QStringLiteral("Save Service Company Info"), QStringLiteral("Done !"));
}

// ---- logo -----------------------------------------------------------------------------

QCoro::Task<> MyServiceCompanyPageState::_uploadLogo()
{
    QPointer<MyServiceCompanyPageState> self(this);
    const QStringList extensions = logoExtensions;
    const std::optional<platform::PickedFile> picked = co_await platform::fileChoosers().chooseFile(extensions);
    // No file was chosen, so the flow ends without a message.
    if (!picked)
        co_return;
    const platform::PickedFile file = *picked;
    console::print(QStringLiteral("file.name: ") + file.name);
    console::print(QStringLiteral("file.bytes: null")); // the chooser does not read the file
    console::print(QStringLiteral("file.size: ") + QString::number(file.size));
    console::print(QStringLiteral("file.extension ") + file.extension);
    console::print(QStringLiteral("file.path: ") + file.path.value_or(QStringLiteral("null")));

    if (!file.path || file.path->isEmpty()) {
        co_await platform::showOk(QStringLiteral("Error !"), QStringLiteral("Can not get Logo file "));
        co_return;
    }
    const QString path = *file.path;
    const QString tooLarge = QStringLiteral("The Logo file can not exceed 5M bytes");
    // The size given by the chooser spares reading a file that is too large; exactly maxLogoBytes
    // still passes. The read below can report TooLarge itself, so the limit does not rest on this
    // figure alone.
    if (file.size > maxLogoBytes) {
        co_await platform::showOk(QStringLiteral("Alert!"), tooLarge);
        co_return;
    }

    // Only a picture that can be decoded becomes the logo: the report draws it.
    QCoro::Task<logo::LogoRead> reading = logo::readLogoFileAsync(path, LogoPreview::decodeBounds());
    const logo::LogoRead read = co_await std::move(reading);
    if (read.outcome == logo::LogoRead::Outcome::TooLarge) {
        co_await platform::showOk(QStringLiteral("Alert!"), tooLarge);
        co_return;
    }
    if (read.outcome == logo::LogoRead::Outcome::NotPicture) {
        console::print(QStringLiteral("Logo file is no picture: ") + path);
        co_await platform::showOk(
            QStringLiteral("Alert!"),
            QStringLiteral("The Logo file is not a picture that can be read (bmp,jpg,jpeg,png,gif or tiff)"));
        co_return;
    }

    // Stays false both when the file could not be read and when the copy could not be written, so
    // the two share one dialog and only the console tells them apart.
    bool saved = false;
    if (read.outcome == logo::LogoRead::Outcome::Picture) {
        // The bytes that were checked, not the file read again: it may have
        // changed since.
        QCoro::Task<bool> saving = storage::saveLogo(path, read.bytes);
        saved = co_await std::move(saving);
    } else {
        console::print(QStringLiteral("exception Cannot read ") + path + QStringLiteral(": ") + read.error);
    }
    if (!saved) {
        console::print(QStringLiteral("Save logo error"));
        co_await platform::showOk(QStringLiteral("Alert!"), QStringLiteral("Save logo file error"));
        co_return;
    }

    // Done before the check of `self`, because the logo file has changed even if the page has
    // closed, and the shared cache must not keep the previous picture.
    platform::pictureCache().clear();
    console::print(QStringLiteral("Save successfully"));
    if (!self)
        co_return;
    // All three are set before build(), whose _buildLogo() reads the flag and shows
    // m_previewPicture without loading the file. The flag is not reset in this state, and the new
    // generation drops a load still running.
    m_updateImage = true;
    m_previewPicture = read.preview;
    ++m_previewGeneration;
    build();
}

QCoro::Task<> MyServiceCompanyPageState::_deleteLogo()
{
    QPointer<MyServiceCompanyPageState> self(this);
    if (!storage::exists(m_logoFile)) {
        co_await platform::showOk(QStringLiteral("Error"), QStringLiteral("Logo file does not exist"));
        co_return;
    }
    QList<platform::DialogButton> buttons;
    buttons << platform::DialogButton(QStringLiteral("Ok"), QStringLiteral("confirm"))
            << platform::DialogButton(QStringLiteral("cancel"), QStringLiteral("cancel"));
    const std::optional<QString> answer = co_await platform::showMessage(
        QStringLiteral("Delete Logo file"), QStringLiteral("Are you sure to delete ?"), buttons);
    console::print(answer.value_or(QStringLiteral("null")));
    // Only "Ok" deletes: cancel, or a dialog closed without an answer, differs from "confirm" and
    // leaves the file alone.
    if (answer != QLatin1String("confirm"))
        co_return;

    console::print(QStringLiteral("perform the real delete here"));
    const bool deleted = co_await storage::deleteLogo();
    if (!deleted) {
        console::print(QStringLiteral("delete error"));
        co_return;
    }
    console::print(QStringLiteral("delete successfully"));
    if (!self)
        co_return;
    // The flag with a null picture means "deleted": build() then clears the preview instead of
    // looking for the file, and a load still decoding the old logo is discarded.
    m_updateImage = true;
    m_previewPicture = QImage();
    ++m_previewGeneration;
    build();
}

// ---- the page's widgets -------------------------------------------------------------------

TextFormField *MyServiceCompanyPageState::field(const QString &label) const
{
    return m_widget->field(label);
}

// The preview belongs to the page, which must have made it before build() runs, as _buildLogo()
// uses this pointer without a null check.
LogoPreview *MyServiceCompanyPageState::logoPreview() const
{
    return m_widget->logoPreview();
}

QScrollArea *MyServiceCompanyPageState::scrollController() const
{
    return m_widget->scrollController();
}
