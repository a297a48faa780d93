/*
 * Builds the customer form of a page, fills it from a loaded customer and writes the edits back to
 * the customer store. Three members carry the state between calls: the customer last loaded, the
 * customer the fields were filled from, and the version that went with that filling. Loading
 * compares the fields with the second to tell whether the user has typed; saving sends the third
 * along, so that a change made elsewhere in between can be noticed. A save that succeeds moves all
 * three on to the written customer.
 */
#include "pages/project_detail/customer_section.h"

#include "my_app/keyboard.h"
#include "data/database.h"
#include "pages/widgets/changed_elsewhere.h"
#include "platform/platform.h"
#include "state/live_refresh.h"
#include "state/stores.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/utils.h"

#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

CustomerSection::CustomerSection(QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    // Registers each field twice: under its key, by which filling and reading find it, and in the
    // form, which validates all of them together before a save.
    auto add = [&](const QString &key, const QString &label, int max, int lines) {
        auto *field = new TextFormField(label, max, this);
        if (lines > 1)
            field->setMaxLines(lines);
        m_fields.insert(key, field);
        m_form.add(field);
        return field;
    };
    auto *left = new QVBoxLayout;
    auto *name = add(QStringLiteral("customer.name"), QStringLiteral("Customer name *"), 30, 1);
    name->setRequired(QStringLiteral("Name is Required"));
    auto *address1 = add(QStringLiteral("customer.address1"), QStringLiteral("Address1 *"), 50, 2);
    address1->setRequired(QStringLiteral("Address1 is Required"));
    left->addWidget(name);
    left->addWidget(address1);
    left->addWidget(add(QStringLiteral("customer.address2"), QStringLiteral("Address2"), 50, 2));
    left->addWidget(add(QStringLiteral("customer.zip"), QStringLiteral("Zip"), 12, 1));
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(add(QStringLiteral("customer.city"), QStringLiteral("City"), 50, 1));
    right->addWidget(add(QStringLiteral("customer.country"), QStringLiteral("Country"), 40, 1));
    right->addWidget(add(QStringLiteral("customer.note"), QStringLiteral("Note/Additional customer info"), 500, 4));
    right->addStretch();
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setAccessibleName(QStringLiteral("Save"));
    connect(m_save, &QPushButton::clicked, this, [this] { flows::detach(save()); });
    grid->addWidget(m_save, 1, 0, 1, 2, Qt::AlignLeft);
    keyboard::saveShortcut(this, m_save, Qt::WidgetWithChildrenShortcut);
}

// With typed text in the fields, only m_shown moves on. m_filledVersion stays that of the filling,
// so a later save still names the version the user started from. Example: filled at version A, the
// city edited, then loaded again at version B: the edit stays and the save expects A.
void CustomerSection::load(const Customer &customer, const QString &version)
{
    m_shown = customer;
    // With m_filledFrom empty, as on the first load or after dropped edits, the fields are filled
    // whatever they hold.
    if (m_filledFrom && textsOf(values()) != textsOf(*m_filledFrom))
        return; // typed in: kept
    fill(customer);
    m_filledFrom = customer;
    m_filledVersion = version;
}

void CustomerSection::fill(const Customer &customer)
{
    // Same order and number as the texts of textsOf(), since both are walked with one index.
    static const char *const keys[] = {"name", "address1", "address2", "zip", "city", "country", "note"};
    const QStringList texts = textsOf(customer);
    for (int i = 0; i < texts.size(); ++i) {
        TextFormField *field = m_fields[QLatin1String("customer.") + QLatin1String(keys[i])];
        if (field->text() != texts[i]) // an unchanged field keeps its cursor
            field->setText(texts[i]);
    }
}

QStringList CustomerSection::textsOf(const Customer &c)
{
    return {c.name, c.address1, c.address2, c.zip, c.city, c.country, c.note};
}

Customer CustomerSection::values() const
{
    auto text = [this](const char *key) { return m_fields[QLatin1String("customer.") + QLatin1String(key)]->text(); };
    // Starts from the loaded customer, so that members without a field, such as the id, keep their
    // values.
    Customer customer = m_shown.value_or(Customer{});
    customer.name = text("name");
    customer.address1 = text("address1");
    customer.address2 = text("address2");
    customer.zip = text("zip");
    customer.city = text("city");
    customer.country = text("country");
    customer.note = text("note");
    return customer;
}

QCoro::Task<> CustomerSection::save()
{
    // Before the first load there is no customer to update, so nothing is saved.
    if (!m_shown || !m_form.validate())
        co_return;
    Customer updated = values();
    for (const QString &line : {updated.name, updated.address1, updated.address2, updated.zip, updated.city,
                                updated.country, updated.name, updated.note})
        console::print(line);
    updated.update_at = Utils::nowSecondsStamp();

    // The section may be destroyed while the coroutine waits; after a wait its members are reached
    // only through this pointer.
    QPointer<CustomerSection> self(this);
    CustomerState &customers = stores::get<CustomerState>();
    // On a team server a customer another computer changed since the fields
    // were filled is not overwritten unseen.
    QString expected = m_filledVersion;
    changed_elsewhere::Save steps;
    steps.title = QStringLiteral("Save Customer Info");
    steps.what = QStringLiteral("This customer");
    // `expected` is captured by reference and lives in this coroutine's frame, so a write repeated
    // after takeStored uses the newer version.
    steps.write = [self, &customers, &expected, updated]() -> QCoro::Task<> {
        co_await customers.updateShownCustomer(updated, expected);
        if (self) {
            self->m_shown = updated;
            self->m_filledFrom = updated;
            self->m_filledVersion = customers.versionOf(updated.id);
            emit self->saved(updated);
        }
    };
    steps.reload = [id = updated.id]() -> QCoro::Task<> {
        const QString table = QStringLiteral("customer");
        const QStringList ids{id};
        co_await live_refresh::reload(table, ids);
    };
    // The reset comes before the notification: a load run by it would otherwise still find typed
    // text and keep it.
    steps.dropEdits = [self, &customers] {
        if (self)
            self->m_filledFrom.reset(); // the next build fills the fields
        customers.nofity();
    };
    steps.takeStored = [&customers, &expected, id = updated.id] { expected = customers.versionOf(id); };
    const changed_elsewhere::Result result = co_await changed_elsewhere::save(std::move(steps));
    if (result.outcome == changed_elsewhere::Outcome::Failed) {
        co_await platform::showError(QStringLiteral("excception "), QStringLiteral("Save Customer Info error"),
                                     result.error);
        co_return;
    }
    // Any outcome other than saved or failed ends here without a further message.
    if (result.outcome != changed_elsewhere::Outcome::Saved)
        co_return;
    co_await platform::showOk(QStringLiteral("Save Customer Info"), QStringLiteral("Done !"));
    console::print(QStringLiteral("Update customer"));
}
