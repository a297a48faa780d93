#pragma once

#include "models/service_company.h"
#include "pages/widgets/text_form_field.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

class LogoPreview;
class MyServiceCompanyPage;
class QPushButton;
class QScrollArea;

// The state of the service company page: the edit form of the one company
// record (id "0"), the logo file and its preview, and the page's operations.
// A new state is made each time the page is opened.
class MyServiceCompanyPageState : public QObject
{
    Q_OBJECT

public:
    // The largest logo file taken, in bytes.
    static constexpr qint64 maxLogoBytes = 5'000'000;
    // What the file chooser offers for a logo.
    static const QStringList logoExtensions;
    static const QString companyId;

    explicit MyServiceCompanyPageState(MyServiceCompanyPage *widget);

    MyServiceCompanyPage *widget() const { return m_widget; }

    // Fills the form from the stored record and shows the logo. The first build
    // makes the widgets; later builds (after the store notified, an upload or a
    // deletion) refill only the fields that the user has not changed since.
    void build();

    // One builder per field, each given the record's current text. Saving the
    // form stores the field's text in this state.
    TextFormField *_buildNameField(const QString &text);
    TextFormField *_buildAddress1Field(const QString &text);
    TextFormField *_buildAddress2Field(const QString &text);
    TextFormField *_buildZipField(const QString &text);
    TextFormField *_buildCityField(const QString &text);
    TextFormField *_buildCountryField(const QString &text);
    TextFormField *_buildContactEmailField(const QString &text);
    TextFormField *_buildContactPhoneField(const QString &text);
    TextFormField *_buildContactNameField(const QString &text);

    // Refreshes the preview: until an upload or a deletion it shows the logo
    // file (decoded on a worker thread), afterwards what that upload or deletion set.
    void _buildLogo();

    // "Save": checks the fields, writes the record and waits for the write;
    // "Done !" only when it succeeded, the error dialog otherwise.
    QCoro::Task<> _saveServiceCompany();
    // "Upload": chooses a picture file and copies it over the logo file.
    QCoro::Task<> _uploadLogo();
    // "Delete": asks, then deletes the logo file.
    QCoro::Task<> _deleteLogo();

    // The record Save writes from the texts stored by the last save.
    ServiceCompany _makeServiceCompany() const;

    // Widgets and state, for tests and accessibility.
    TextFormField *field(const QString &label) const;
    QPushButton *button(const QString &text) const;
    LogoPreview *logoPreview() const { return m_preview; }
    QScrollArea *scrollController() const { return m_scroll; }
    QString logoFile() const { return m_logoFile; }
    bool updateImage() const { return m_updateImage; }
    // Decodes of the logo file started by _buildLogo() and not yet shown.
    int pendingLogoLoads() const { return m_pendingLoads; }

private:
    struct SavedText
    {
        TextFormField *field = nullptr;
        QString ServiceCompany::*key = nullptr;
        QString filled; // the text last put in by a build
    };

    TextFormField *addField(const QString &label, int maxLength, int lines, QString ServiceCompany::*key,
                            const QString &text);
    void makeWidgets(const ServiceCompany &company);
    void fillFields(const ServiceCompany &company);
    QCoro::Task<> showLogoFile(QString path, quint64 generation);
    void setPreview(const QImage &picture);

    MyServiceCompanyPage *m_widget = nullptr;
    bool m_built = false;

    // The form key: the fields checked together by Save.
    Form m_form;
    QList<SavedText> m_fields;
    // The nine field texts, stored when the form is saved.
    ServiceCompany m_saved;

    QString m_logoFile;
    bool m_updateImage = false;
    QImage m_previewPicture; // what an upload set; null after a deletion
    quint64 m_previewGeneration = 0;
    int m_pendingLoads = 0;

    QScrollArea *m_scroll = nullptr;
    LogoPreview *m_preview = nullptr;
    QHash<QString, QPushButton *> m_buttons;
};

// The service company form and the company logo.
class MyServiceCompanyPage : public QWidget
{
    Q_OBJECT

public:
    explicit MyServiceCompanyPage(QWidget *parent = nullptr);

    MyServiceCompanyPageState *state() const { return m_state; }

private:
    MyServiceCompanyPageState *createState();

    MyServiceCompanyPageState *m_state = nullptr;
};
