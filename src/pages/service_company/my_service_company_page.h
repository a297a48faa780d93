#pragma once

#include "models/service_company.h"
#include "pages/service_company/company_fields.h"
#include "pages/widgets/text_form_field.h"
#include "state/logo.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstddef>

class LogoPreview;
class MyServiceCompanyPage;
class QPushButton;
class QScrollArea;

// The state of the service company page: the texts of the one company record
// (id "0"), the logo file and what its preview shows, and the page's
// operations. It makes no widgets: it fills, reads and checks those of its
// page. A new state is made each time the page is opened.
class MyServiceCompanyPageState : public QObject
{
    Q_OBJECT

public:
    // The largest logo file taken, in bytes.
    static constexpr qint64 maxLogoBytes = logo::maxBytes;
    // What the file chooser offers for a logo.
    static const QStringList logoExtensions;
    static const QString companyId;

    explicit MyServiceCompanyPageState(MyServiceCompanyPage *widget);

    MyServiceCompanyPage *widget() const { return m_widget; }

    // Fills the form from the stored record and shows the logo. Later builds
    // (after the store notified, an upload or a deletion) refill only the
    // fields that the user has not changed since the last one.
    void build();

    // Refreshes the preview: until an upload or a deletion it shows the logo
    // file (decoded on a worker thread), afterwards what that upload or deletion set.
    void _buildLogo();

    // "Save": checks the fields, writes the record and waits for the write;
    // "Done !" only when it succeeded, the error dialog otherwise. On a team
    // server a company another computer changed since it was shown is not
    // overwritten unseen: the user reloads it or keeps their own.
    QCoro::Task<> _saveServiceCompany();
    // "Upload": chooses a picture file and copies it over the logo file.
    QCoro::Task<> _uploadLogo();
    // "Delete": asks, then deletes the logo file.
    QCoro::Task<> _deleteLogo();

    // The record Save writes from the texts stored by the last save.
    ServiceCompany _makeServiceCompany() const;

    // The page's widgets and the state, for tests and accessibility.
    TextFormField *field(const QString &label) const;
    LogoPreview *logoPreview() const;
    QScrollArea *scrollController() const;
    QString logoFile() const { return m_logoFile; }
    bool updateImage() const { return m_updateImage; }
    // Decodes of the logo file started by _buildLogo() and not yet shown.
    int pendingLogoLoads() const { return m_pendingLoads; }

private:
    // `version`: the stored record's.
    void fillFields(const ServiceCompany &company, const QString &version);
    // Every field shows the stored record ("Reload"), typed text or not.
    void showStored();
    QCoro::Task<> showLogoFile(QString path, quint64 generation);
    // On a team server: the logo brought to this computer, then shown.
    QCoro::Task<> bringLogo();
    void setPreview(const QImage &picture);

    MyServiceCompanyPage *m_widget = nullptr;

    // The texts last put in the fields by a build (or saved from them), and
    // the version of the stored record the form stands for.
    ServiceCompany m_filled;
    QString m_filledVersion;
    // The nine field texts, stored when the form is saved.
    ServiceCompany m_saved;

    QString m_logoFile;
    bool m_updateImage = false;
    QImage m_previewPicture; // what an upload set; null after a deletion
    quint64 m_previewGeneration = 0;
    int m_pendingLoads = 0;
};

// The service company form and the company logo.
class MyServiceCompanyPage : public QWidget
{
    Q_OBJECT

public:
    explicit MyServiceCompanyPage(QWidget *parent = nullptr);

    MyServiceCompanyPageState *state() const { return m_state; }

    // The field of companyFields[index].
    TextFormField *fieldAt(std::size_t index) const { return m_fields[index]; }
    TextFormField *field(const QString &label) const;
    // Checks every field, so each failing one shows its message; true when all pass.
    bool validateForm() { return m_form.validate(); }

    LogoPreview *logoPreview() const { return m_preview; }
    QScrollArea *scrollController() const { return m_scroll; }

    // The field builders, one per row of companyFields, each given the text it starts with.
    TextFormField *_buildNameField(const QString &text) { return buildField(0, text); }
    TextFormField *_buildAddress1Field(const QString &text) { return buildField(1, text); }
    TextFormField *_buildAddress2Field(const QString &text) { return buildField(2, text); }
    TextFormField *_buildZipField(const QString &text) { return buildField(3, text); }
    TextFormField *_buildCityField(const QString &text) { return buildField(4, text); }
    TextFormField *_buildCountryField(const QString &text) { return buildField(5, text); }
    TextFormField *_buildContactEmailField(const QString &text) { return buildField(6, text); }
    TextFormField *_buildContactPhoneField(const QString &text) { return buildField(7, text); }
    TextFormField *_buildContactNameField(const QString &text) { return buildField(8, text); }

private:
    TextFormField *buildField(std::size_t index, const QString &text);
    MyServiceCompanyPageState *createState();
    void makeWidgets();
    QLayout *makeForm(QWidget *parent);
    QLayout *makeLogoSection(QWidget *parent);
    QPushButton *makeButton(const QString &text, QWidget *parent);

    MyServiceCompanyPageState *m_state = nullptr;

    // The form key: the fields checked together by Save.
    Form m_form;
    std::array<TextFormField *, companyFields.size()> m_fields{};
    QWidget *m_formParent = nullptr; // what the field builders make their fields in
    QScrollArea *m_scroll = nullptr;
    LogoPreview *m_preview = nullptr;
};
