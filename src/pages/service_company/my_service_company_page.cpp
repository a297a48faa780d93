/*
 * Builds the service company form and the logo section inside one scroll area and hands the work
 * of the buttons to the state object. The order in the constructor matters: the state comes first
 * because the button connections capture it, then the widgets, and build() last because it reads
 * the fields and the preview. The form follows the companyFields table: a row's index selects its
 * builder and its slot in m_fields, and the state later fills and reads the fields by the same
 * index.
 */
#include "pages/service_company/my_service_company_page.h"

#include "my_app/keyboard.h"
#include "my_app/theme.h"
#include "pages/service_company/logo_preview.h"
#include "pages/widgets/section_widgets.h"
#include "utils/detach.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QLabel *heading(const QString &text, int pixelSize, QWidget *parent)
{
    return widgets::heading(text, pixelSize, widgets::FontUnit::Pixels, parent);
}

// A text named for screen readers by itself.
QLabel *namedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAccessibleName(text);
    return label;
}

// Two columns of equal width with a narrow gap; the form and the logo section share them.
QGridLayout *twoColumns()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}

} // namespace

MyServiceCompanyPage::MyServiceCompanyPage(QWidget *parent)
    : QWidget(parent)
{
    m_state = createState();
    makeWidgets();
    m_state->build();
}

MyServiceCompanyPageState *MyServiceCompanyPage::createState()
{
    // The state takes the page as its QObject parent, so it is deleted with the page and needs no
    // delete here.
    return new MyServiceCompanyPageState(this);
}

void MyServiceCompanyPage::makeWidgets()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // No stop for Tab of its own: it would show no focus and has no name.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // With the bar always present, the width of the content does not depend on its height. The
    // logo's height follows its width, so a bar that came and went could make the two change each
    // other.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto *content = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    column->addWidget(heading(QStringLiteral("Service Company"), 20, content));
    column->addWidget(widgets::divider(content));
    column->addWidget(heading(QStringLiteral("Company Info"), 16, content));
    column->addLayout(makeForm(content));

    QPushButton *save = makeButton(QStringLiteral("Save"), content);
    // A slot cannot await the task, so it is handed to flows::detach. With m_state as the context
    // object the connection ends when the state is destroyed, so the captured pointer is not used
    // after that.
    connect(save, &QPushButton::clicked, m_state, [state = m_state] { flows::detach(state->_saveServiceCompany()); });
    column->addWidget(save, 0, Qt::AlignLeft);
    // The page's one form: Ctrl+S saves it wherever the focus is.
    keyboard::saveShortcut(this, save, Qt::WindowShortcut);

    column->addSpacing(8);
    column->addWidget(widgets::divider(content));
    column->addWidget(heading(QStringLiteral("Company Logo"), 16, content));
    column->addLayout(makeLogoSection(content));
    column->addStretch();

    m_scroll->setWidget(content);
}

// Turns one row of companyFields into a field, registers it in m_form so that validateForm()
// covers it, and stores it in m_fields for fieldAt() and field(). m_formParent must be set before.
// Call it once per index: a second call would overwrite the slot without taking the earlier field
// out of the form.
TextFormField *MyServiceCompanyPage::buildField(std::size_t index, const QString &text)
{
    const CompanyField &description = companyFields[index];
    auto *field = new TextFormField(description.label.toString(), description.maxLength, m_formParent);
    if (description.lines > 1)
        field->setMaxLines(description.lines);
    if (!description.requiredMessage.isEmpty())
        field->setRequired(description.requiredMessage.toString());
    field->setText(text);
    m_form.add(field);
    m_fields[index] = field;
    return field;
}

QLayout *MyServiceCompanyPage::makeForm(QWidget *parent)
{
    // One builder per row of companyFields, in its order.
    using Builder = TextFormField *(MyServiceCompanyPage::*)(const QString &);
    // The array takes its size from companyFields, but a row added there without a builder here
    // still compiles and leaves a null entry that the loop below would call. Both lists have to
    // grow together, and the index inside each builder has to match its row.
    static constexpr std::array<Builder, companyFields.size()> builders = {
        &MyServiceCompanyPage::_buildNameField,         &MyServiceCompanyPage::_buildAddress1Field,
        &MyServiceCompanyPage::_buildAddress2Field,     &MyServiceCompanyPage::_buildZipField,
        &MyServiceCompanyPage::_buildCityField,         &MyServiceCompanyPage::_buildCountryField,
        &MyServiceCompanyPage::_buildContactEmailField, &MyServiceCompanyPage::_buildContactPhoneField,
        &MyServiceCompanyPage::_buildContactNameField,
    };
    m_formParent = parent;
    QGridLayout *form = twoColumns();
    QVBoxLayout *columns[2] = {new QVBoxLayout, new QVBoxLayout};
    // The Column value serves as the array index: Left is 0 and Right is 1, so rows 0 to 3 go to
    // the left layout and rows 4 to 8 to the right. The fields start empty; the state's first
    // build() fills them.
    for (std::size_t i = 0; i < companyFields.size(); ++i)
        columns[companyFields[i].column]->addWidget((this->*builders[i])(QString()));
    for (int i = 0; i < 2; ++i) {
        columns[i]->setSpacing(8);
        // Takes up the spare height, so the fields of the shorter column stay together at the top.
        columns[i]->addStretch();
        form->addLayout(columns[i], 0, i);
    }
    return form;
}

QLayout *MyServiceCompanyPage::makeLogoSection(QWidget *parent)
{
    auto *left = new QVBoxLayout;
    left->setSpacing(10);
    left->addWidget(namedLabel(QStringLiteral("Please add your company logo"), parent));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton *remove = makeButton(QStringLiteral("Delete"), parent);
    connect(remove, &QPushButton::clicked, m_state, [state = m_state] { flows::detach(state->_deleteLogo()); });
    QPushButton *upload = makeButton(QStringLiteral("Upload"), parent);
    connect(upload, &QPushButton::clicked, m_state, [state = m_state] { flows::detach(state->_uploadLogo()); });
    buttons->addWidget(remove);
    buttons->addWidget(upload);
    buttons->addStretch();
    left->addLayout(buttons);

    auto *warning = new QHBoxLayout;
    warning->setSpacing(6);
    auto *icon = new QLabel(parent);
    const int iconSize = 18;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize, iconSize));
    icon->setFixedSize(iconSize, iconSize);
    icon->setAccessibleName(QStringLiteral("Warning"));
    QLabel *rule = namedLabel(QStringLiteral("Only bmp,jpg,jpeg,png,gif or tiff file of up to 5MB"), parent);
    rule->setWordWrap(true);
    warning->addWidget(icon, 0, Qt::AlignTop);
    warning->addWidget(rule, 1);
    left->addLayout(warning);
    left->addStretch();

    m_preview = new LogoPreview(parent);
    m_preview->setAccessibleName(QStringLiteral("Company logo"));

    QGridLayout *section = twoColumns();
    section->addLayout(left, 0, 0);
    // AlignTop sets only the vertical direction, so the preview still gets the whole width of its
    // column, which it needs to scale the picture.
    section->addWidget(m_preview, 0, 1, Qt::AlignTop);
    return section;
}

QPushButton *MyServiceCompanyPage::makeButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    theme::styleAccentButton(button);
    return button;
}

// Compares the whole label, including the mark of a required field: "Zip" finds a field, "Company
// name" does not, but "Company name *" does. Returns null when no label matches.
TextFormField *MyServiceCompanyPage::field(const QString &label) const
{
    for (TextFormField *field : m_fields) {
        if (field->label() == label)
            return field;
    }
    return nullptr;
}
