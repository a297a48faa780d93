#include "pages/service_company/my_service_company_page.h"

#include "state/storage.h"
#include "my_app/theme.h"
#include "pages/service_company/logo_preview.h"
#include "pages/widgets/section_widgets.h"
#include "utils/detach.h"
#include "platform/platform.h"
#include "state/stores.h"
#include "utils/console.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>

namespace {

const QString fixedStamp = QStringLiteral("11111111111");
const QString logoUrl = QStringLiteral("logo.img");

// One-button message dialog. (g++ 12 mishandles a braced button list inside a
// co_await expression, so coroutines call this instead.)
QCoro::Task<std::optional<QString>> showOk(const QString &title, const QString &content)
{
    return platform::showMessage(title, content, {QStringLiteral("Ok")});
}

QLabel *heading(const QString &text, int pixelSize, QWidget *parent)
{
    return widgets::heading(text, pixelSize, widgets::FontUnit::Pixels, parent);
}

using widgets::divider;

// What reading a chosen logo file found out.
struct LogoRead
{
    enum class Outcome { Picture, TooLarge, NotPicture, Unreadable };
    Outcome outcome = Outcome::Unreadable;
    QString error;
    QByteArray bytes; // what was read, checked and decoded
    QImage preview;   // decoded at the preview's bounds
};

// Reads the chosen file and decodes it by its content, as the logo file (which
// has no extension) is read later. Runs on a worker thread.
LogoRead readLogoFile(const QString &path, qint64 maxBytes)
{
    LogoRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    // One byte more than allowed tells a file that grew since it was chosen.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    if (bytes.size() > maxBytes) {
        result.outcome = LogoRead::Outcome::TooLarge;
        return result;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        result.outcome = LogoRead::Outcome::NotPicture;
        return result;
    }
    result.preview = platform::PictureCache::decode(bytes, LogoPreview::decodeBounds());
    result.outcome = result.preview.isNull() ? LogoRead::Outcome::NotPicture : LogoRead::Outcome::Picture;
    result.bytes = bytes;
    return result;
}

} // namespace

const QStringList MyServiceCompanyPageState::logoExtensions = {
    QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
    QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("tiff")};

const QString MyServiceCompanyPageState::companyId = QStringLiteral("0");

// ---- page ---------------------------------------------------------------------------

MyServiceCompanyPage::MyServiceCompanyPage(QWidget *parent) : QWidget(parent)
{
    m_state = createState();
    m_state->build();
}

MyServiceCompanyPageState *MyServiceCompanyPage::createState()
{
    return new MyServiceCompanyPageState(this);
}

MyServiceCompanyPageState::MyServiceCompanyPageState(MyServiceCompanyPage *widget)
    : QObject(widget)
    , m_widget(widget)
    , m_logoFile(storage::logoFile())
{
    connect(&stores::get<ServiceCompanyState>(), &Store::changed, this, &MyServiceCompanyPageState::build);
}

// ---- build ----------------------------------------------------------------------------

void MyServiceCompanyPageState::build()
{
    ServiceCompany company;
    if (auto stored = stores::get<ServiceCompanyState>().findServiceCompanyByID(companyId)) {
        company = *stored;
        console::print(QStringLiteral("read previous service company."));
    } else {
        console::print(QStringLiteral("create new service company with default setting"));
    }
    if (!m_built) {
        m_built = true;
        makeWidgets(company);
    } else {
        fillFields(company);
    }
    _buildLogo();
}

void MyServiceCompanyPageState::makeWidgets(const ServiceCompany &company)
{
    auto *outer = new QVBoxLayout(m_widget);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(m_widget);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto *content = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    column->addWidget(heading(QStringLiteral("Service Company"), 20, content));
    column->addWidget(divider(content));
    column->addWidget(heading(QStringLiteral("Company Info"), 16, content));

    // Two columns of equal width; the logo section below shares them.
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(16);
    form->setColumnStretch(0, 1);
    form->setColumnStretch(1, 1);
    auto *left = new QVBoxLayout;
    left->setSpacing(8);
    left->addWidget(_buildNameField(company.name));
    left->addWidget(_buildAddress1Field(company.address1));
    left->addWidget(_buildAddress2Field(company.address2));
    left->addWidget(_buildZipField(company.zip));
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->setSpacing(8);
    right->addWidget(_buildCityField(company.city));
    right->addWidget(_buildCountryField(company.country));
    right->addWidget(_buildContactEmailField(company.contact_email));
    right->addWidget(_buildContactPhoneField(company.contact_phone));
    right->addWidget(_buildContactNameField(company.contact_name));
    right->addStretch();
    form->addLayout(left, 0, 0);
    form->addLayout(right, 0, 1);
    column->addLayout(form);

    auto makeButton = [&](const QString &text) {
        auto *button = new QPushButton(text, content);
        button->setAccessibleName(text);
        button->setCursor(Qt::PointingHandCursor);
        theme::styleAccentButton(button);
        m_buttons.insert(text, button);
        return button;
    };
    QPushButton *save = makeButton(QStringLiteral("Save"));
    connect(save, &QPushButton::clicked, this, [this] { flows::detach(_saveServiceCompany()); });
    column->addWidget(save, 0, Qt::AlignLeft);

    column->addSpacing(8);
    column->addWidget(divider(content));
    column->addWidget(heading(QStringLiteral("Company Logo"), 16, content));

    auto *logo = new QGridLayout;
    logo->setHorizontalSpacing(16);
    logo->setColumnStretch(0, 1);
    logo->setColumnStretch(1, 1);
    auto *logoLeft = new QVBoxLayout;
    logoLeft->setSpacing(10);
    auto *hint = new QLabel(QStringLiteral("Please add your company logo"), content);
    hint->setAccessibleName(hint->text());
    logoLeft->addWidget(hint);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton *remove = makeButton(QStringLiteral("Delete"));
    connect(remove, &QPushButton::clicked, this, [this] { flows::detach(_deleteLogo()); });
    QPushButton *upload = makeButton(QStringLiteral("Upload"));
    connect(upload, &QPushButton::clicked, this, [this] { flows::detach(_uploadLogo()); });
    buttons->addWidget(remove);
    buttons->addWidget(upload);
    buttons->addStretch();
    logoLeft->addLayout(buttons);
    auto *warning = new QHBoxLayout;
    warning->setSpacing(6);
    auto *icon = new QLabel(content);
    const int iconSize = 18;
    icon->setPixmap(m_widget->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize, iconSize));
    icon->setFixedSize(iconSize, iconSize);
    icon->setAccessibleName(QStringLiteral("Warning"));
    auto *rule = new QLabel(QStringLiteral("Only bmp,jpg,jpeg,png,gif or tiff file of up to 5MB"), content);
    rule->setAccessibleName(rule->text());
    rule->setWordWrap(true);
    warning->addWidget(icon, 0, Qt::AlignTop);
    warning->addWidget(rule, 1);
    logoLeft->addLayout(warning);
    logoLeft->addStretch();
    m_preview = new LogoPreview(content);
    m_preview->setAccessibleName(QStringLiteral("Company logo"));
    logo->addLayout(logoLeft, 0, 0);
    logo->addWidget(m_preview, 0, 1, Qt::AlignTop);
    column->addLayout(logo);
    column->addStretch();

    m_scroll->setWidget(content);
}

TextFormField *MyServiceCompanyPageState::addField(const QString &label, int maxLength, int lines,
                                                  QString ServiceCompany::*key, const QString &text)
{
    auto *field = new TextFormField(label, maxLength, m_widget);
    if (lines > 1)
        field->setMaxLines(lines);
    field->setText(text);
    m_form.add(field);
    m_fields.append(SavedText{field, key, text});
    return field;
}

TextFormField *MyServiceCompanyPageState::_buildNameField(const QString &text)
{
    TextFormField *field = addField(QStringLiteral("Company name *"), 30, 1, &ServiceCompany::name, text);
    field->setRequired(QStringLiteral("Name is Required"));
    return field;
}

TextFormField *MyServiceCompanyPageState::_buildAddress1Field(const QString &text)
{
    TextFormField *field = addField(QStringLiteral("Address1 *"), 50, 2, &ServiceCompany::address1, text);
    field->setRequired(QStringLiteral("Address1 is Required"));
    return field;
}

TextFormField *MyServiceCompanyPageState::_buildAddress2Field(const QString &text)
{
    return addField(QStringLiteral("Address2"), 50, 2, &ServiceCompany::address2, text);
}

TextFormField *MyServiceCompanyPageState::_buildZipField(const QString &text)
{
    return addField(QStringLiteral("Zip"), 12, 1, &ServiceCompany::zip, text);
}

TextFormField *MyServiceCompanyPageState::_buildCityField(const QString &text)
{
    return addField(QStringLiteral("City"), 50, 1, &ServiceCompany::city, text);
}

TextFormField *MyServiceCompanyPageState::_buildCountryField(const QString &text)
{
    return addField(QStringLiteral("Country"), 40, 1, &ServiceCompany::country, text);
}

TextFormField *MyServiceCompanyPageState::_buildContactEmailField(const QString &text)
{
    return addField(QStringLiteral("Contact Email"), 30, 1, &ServiceCompany::contact_email, text);
}

TextFormField *MyServiceCompanyPageState::_buildContactPhoneField(const QString &text)
{
    return addField(QStringLiteral("Contact Phone"), 30, 1, &ServiceCompany::contact_phone, text);
}

TextFormField *MyServiceCompanyPageState::_buildContactNameField(const QString &text)
{
    return addField(QStringLiteral("Contact Name"), 30, 1, &ServiceCompany::contact_name, text);
}

// A record that arrives after the page was opened (the stores still loading, or
// another page creating it) fills the fields the user has not touched; typed
// text is never overwritten.
void MyServiceCompanyPageState::fillFields(const ServiceCompany &company)
{
    for (SavedText &saved : m_fields) {
        const QString &text = company.*saved.key;
        if (saved.field->text() == saved.filled && text != saved.filled) {
            saved.field->setText(text);
            saved.filled = text;
        }
    }
}

void MyServiceCompanyPageState::_buildLogo()
{
    if (!m_updateImage) {
        console::print(QStringLiteral("_buildLogo=> !_updateImage"));
        const quint64 generation = ++m_previewGeneration;
        if (QFileInfo(m_logoFile).isFile()) {
            console::print(QStringLiteral("load image file ") + m_logoFile);
            flows::detach(showLogoFile(m_logoFile, generation));
        } else {
            m_preview->clearPicture();
        }
    } else {
        setPreview(m_previewPicture);
    }
    console::print(QStringLiteral("_updated"));
}

QCoro::Task<> MyServiceCompanyPageState::showLogoFile(QString path, quint64 generation)
{
    QPointer<MyServiceCompanyPageState> self(this);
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

void MyServiceCompanyPageState::setPreview(const QImage &picture)
{
    if (picture.isNull())
        m_preview->clearPicture();
    else
        m_preview->setPicture(picture);
}

// ---- save -----------------------------------------------------------------------------

ServiceCompany MyServiceCompanyPageState::_makeServiceCompany() const
{
    ServiceCompany company = m_saved;
    company.id = companyId;
    company.create_at = fixedStamp;
    company.update_at = fixedStamp;
    company.logo_url = logoUrl;
    return company;
}

QCoro::Task<> MyServiceCompanyPageState::_saveServiceCompany()
{
    if (!m_form.validate())
        co_return;

    std::optional<QString> error;
    try {
        for (const SavedText &saved : std::as_const(m_fields))
            m_saved.*saved.key = saved.field->text();
        for (const QString *text : {&m_saved.name, &m_saved.address1, &m_saved.address2, &m_saved.zip, &m_saved.city,
                                    &m_saved.country, &m_saved.contact_email, &m_saved.contact_name,
                                    &m_saved.contact_phone})
            console::print(*text);
        const ServiceCompany company = _makeServiceCompany();
        ServiceCompanyState &store = stores::get<ServiceCompanyState>();
        const bool exists = store.findServiceCompanyByID(companyId).has_value();
        console::print(exists ? QStringLiteral("update service company") : QStringLiteral("create new service company"));
        QCoro::Task<> writing = exists ? store.updateServiceCompany(company) : store.createServiceCompany(company);
        co_await std::move(writing);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (error) {
        console::print(QStringLiteral("Exception ") + *error);
        co_await showOk(QStringLiteral("Save Service Company Info Error"), *error);
        co_return;
    }
    co_await showOk(QStringLiteral("Save Service Company Info"), QStringLiteral("Done !"));
}

// ---- logo -----------------------------------------------------------------------------

QCoro::Task<> MyServiceCompanyPageState::_uploadLogo()
{
    QPointer<MyServiceCompanyPageState> self(this);
    const QStringList extensions = logoExtensions;
    const std::optional<platform::PickedFile> picked = co_await platform::fileChoosers().chooseFile(extensions);
    if (!picked)
        co_return;
    const platform::PickedFile file = *picked;
    console::print(QStringLiteral("file.name: ") + file.name);
    console::print(QStringLiteral("file.bytes: null")); // the chooser does not read the file
    console::print(QStringLiteral("file.size: ") + QString::number(file.size));
    console::print(QStringLiteral("file.extension ") + file.extension);
    console::print(QStringLiteral("file.path: ") + file.path.value_or(QStringLiteral("null")));

    if (!file.path || file.path->isEmpty()) {
        co_await showOk(QStringLiteral("Error !"), QStringLiteral("Can not get Logo file "));
        co_return;
    }
    const QString path = *file.path;
    const QString tooLarge = QStringLiteral("The Logo file can not exceed 5M bytes");
    if (file.size > maxLogoBytes) {
        co_await showOk(QStringLiteral("Alert!"), tooLarge);
        co_return;
    }

    // Only a picture that can be decoded becomes the logo: the report draws it.
    QFuture<LogoRead> reading = QtConcurrent::run(readLogoFile, path, maxLogoBytes);
    const LogoRead read = co_await reading;
    if (read.outcome == LogoRead::Outcome::TooLarge) {
        co_await showOk(QStringLiteral("Alert!"), tooLarge);
        co_return;
    }
    if (read.outcome == LogoRead::Outcome::NotPicture) {
        console::print(QStringLiteral("Logo file is no picture: ") + path);
        co_await showOk(QStringLiteral("Alert!"),
                        QStringLiteral("The Logo file is not a picture that can be read (bmp,jpg,jpeg,png,gif or tiff)"));
        co_return;
    }

    bool saved = false;
    if (read.outcome == LogoRead::Outcome::Picture) {
        // The bytes that were checked, not the file read again: it may have
        // changed since.
        QCoro::Task<bool> saving = storage::saveLogo(path, read.bytes);
        saved = co_await std::move(saving);
    } else {
        console::print(QStringLiteral("exception Cannot read ") + path + QStringLiteral(": ") + read.error);
    }
    if (!saved) {
        console::print(QStringLiteral("Save logo error"));
        co_await showOk(QStringLiteral("Alert!"), QStringLiteral("Save logo file error"));
        co_return;
    }

    platform::pictureCache().clear();
    console::print(QStringLiteral("Save successfully"));
    if (!self)
        co_return;
    m_updateImage = true;
    m_previewPicture = read.preview;
    ++m_previewGeneration;
    build();
}

QCoro::Task<> MyServiceCompanyPageState::_deleteLogo()
{
    QPointer<MyServiceCompanyPageState> self(this);
    if (!QFileInfo::exists(m_logoFile)) {
        co_await showOk(QStringLiteral("Error"), QStringLiteral("Logo file does not exist"));
        co_return;
    }
    QList<platform::DialogButton> buttons;
    buttons << platform::DialogButton(QStringLiteral("Ok"), QStringLiteral("confirm"))
            << platform::DialogButton(QStringLiteral("cancel"), QStringLiteral("cancel"));
    const std::optional<QString> answer =
        co_await platform::showMessage(QStringLiteral("Delete Logo file"), QStringLiteral("Are you sure to delete ?"),
                                       buttons);
    console::print(answer.value_or(QStringLiteral("null")));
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
    m_updateImage = true;
    m_previewPicture = QImage();
    ++m_previewGeneration;
    build();
}

// ---- accessors --------------------------------------------------------------------------

TextFormField *MyServiceCompanyPageState::field(const QString &label) const
{
    for (const SavedText &saved : m_fields) {
        if (saved.field->label() == label)
            return saved.field;
    }
    return nullptr;
}

QPushButton *MyServiceCompanyPageState::button(const QString &text) const
{
    return m_buttons.value(text);
}
