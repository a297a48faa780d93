/*
 * Checks that record structs convert to an ordered JSON-like column map and back without losing or
 * mixing up values, and that wrongly typed or absent values are refused with RecordTypeError.
 * Records come from the fixtures or are built in place, go through toJson, and are read back with
 * fromJson. The widest check, checkColumns, also sends the map through a real database table and
 * compares what returns. Qt Test feeds the data-driven slots from their _data partners, and a slot
 * builds its own records, so the tests share no state.
 */
#include "data/database.h"
#include "data/db_manager.h"
#include "data/row_reader.h"
#include "data/table_ops.h"
#include "fixtures.h"
#include "models/customer.h"
#include "models/leak.h"
#include "models/project.h"
#include "models/service_company.h"
#include "models/unit_system.h"

#include <QtTest>

#include <functional>

// Lets a ColumnMap be a test data column, since QTest stores and QFETCH fetches values by their
// meta type.
Q_DECLARE_METATYPE(ColumnMap)

// A check run for one record kind.
using KindCheck = std::function<void()>;
// The same registration for the function type. Erasing the record type behind std::function lets
// one data table hold checks for different record structs.
Q_DECLARE_METATYPE(KindCheck)

// Mapping of records to and from their column maps.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds a data function by name: the slot's name plus "_data". Renaming one without
    // the other leaves the test without its rows.
    void leakFieldRules_data();
    void leakFieldRules();
    void projectRequiresEveryField_data();
    void projectRequiresEveryField();
    void customerNoteNullRefusedEmptyAccepted();
    void roundTripsForEveryKind();
    void everyColumnGoesEveryWay_data();
    void everyColumnGoesEveryWay();
    void absentLeakUnitsBecomeNullAndBack();
    void toJsonKeepsTableOrder_data();
    void toJsonKeepsTableOrder();
    void errorTextNamesRecordAndField();
    void textForms();
};


void TestRecords::leakFieldRules_data()
{
    // Each row changes one key of an otherwise complete leak, so the outcome depends on that key
    // alone.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // JSON text, or "<missing>"
    QTest::addColumn<bool>("accepted");

    // The number rules are not symmetric: a real field takes the integer 3, while an integer field
    // refuses 2.0 even though it is whole.
    QTest::newRow("distance integer reads as real") << "distance" << "3" << true;
    QTest::newRow("distance real") << "distance" << "3.25" << true;
    QTest::newRow("distance text refused") << "distance" << "\"3\"" << false;
    QTest::newRow("grade integer") << "leakage_grade" << "2" << true;
    QTest::newRow("grade 2.0 refused") << "leakage_grade" << "2.0" << false;
    QTest::newRow("grade missing refused") << "leakage_grade" << "<missing>" << false;
    QTest::newRow("tag null refused") << "tag" << "null" << false;
    QTest::newRow("tag number refused") << "tag" << "5" << false;
    // From here on the rows cover optional fields, which may be missing. Being optional does not
    // loosen the type: a number as currency or 10.0 as hours is still refused.
    QTest::newRow("currency missing ok") << "currency_unit" << "<missing>" << true;
    QTest::newRow("currency null ok") << "currency_unit" << "null" << true;
    QTest::newRow("currency number refused") << "currency_unit" << "1" << false;
    QTest::newRow("price missing ok") << "cost_per_unit" << "<missing>" << true;
    QTest::newRow("price integer ok") << "cost_per_unit" << "3" << true;
    QTest::newRow("hours real refused") << "operating_hour_per_year" << "10.0" << false;
    QTest::newRow("hours missing ok") << "operating_hour_per_year" << "<missing>" << true;
    QTest::newRow("unknown key ignored") << "colour" << "\"red\"" << true;
}

void TestRecords::leakFieldRules()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, accepted);

    // Starting from a full map means a refusal can only come from the key changed below.
    ColumnMap map = fixtures::leak().toJson();
    // "<missing>" is not valid JSON, so the marker cannot be confused with a value meant for
    // parse.
    if (value == QLatin1String("<missing>"))
        map.erase(key.toStdString());
    else
        map[key.toStdString()] = ColumnMap::parse(value.toStdString());

    // Refused rows end here, because the fromJson call further down would throw again and end the
    // test with an uncaught exception.
    if (!accepted) {
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, Leak::fromJson(map));
        return;
    }
    const Leak leak = Leak::fromJson(map);
    // get<double>() turns the integer 3 into 3.0, so the same comparison serves both the integer
    // and the real row.
    if (key == QLatin1String("distance"))
        QCOMPARE(leak.distance, map["distance"].get<double>());
    // The accepted currency rows are the missing one and the null one, and both must give an empty
    // optional.
    if (key == QLatin1String("currency_unit"))
        QVERIFY(!leak.currency_unit.has_value());
    if (key == QLatin1String("cost_per_unit") && value == QLatin1String("<missing>"))
        QVERIFY(!leak.cost_per_unit.has_value());
    if (key == QLatin1String("cost_per_unit") && value == QLatin1String("3"))
        QCOMPARE(*leak.cost_per_unit, 3.0);
}

void TestRecords::projectRequiresEveryField_data()
{
    // The rows are taken from the record's own map, so a field added to Project's map gets a row
    // without an edit here.
    QTest::addColumn<QString>("key");
    const ColumnMap map = fixtures::project().toJson();
    for (const auto &item : map.items())
        QTest::newRow(item.key().c_str()) << QString::fromStdString(item.key());
}

void TestRecords::projectRequiresEveryField()
{
    QFETCH(QString, key);
    ColumnMap map = fixtures::project().toJson();
    // The key is tried in two states, first absent and then present with null. Unlike a leak's
    // units, a project's units and price may be neither.
    map.erase(key.toStdString());
    QVERIFY_THROWS_EXCEPTION(RecordTypeError, Project::fromJson(map));
    map[key.toStdString()] = nullptr;
    QVERIFY_THROWS_EXCEPTION(RecordTypeError, Project::fromJson(map));
}

void TestRecords::customerNoteNullRefusedEmptyAccepted()
{
    ColumnMap map = fixtures::customer().toJson();
    // Null and empty text are different inputs: null is refused, while "" is a valid note.
    map["note"] = nullptr;
    QVERIFY_THROWS_EXCEPTION(RecordTypeError, Customer::fromJson(map));
    map["note"] = "";
    // QString treats null and empty strings as equal, so this holds for either form of empty note.
    QCOMPARE(Customer::fromJson(map).note, QString());
}

void TestRecords::roundTripsForEveryKind()
{
    // QCOMPARE relies on each record's operator==, so a field left out of that operator would go
    // unnoticed here. The dumped text in checkColumns covers that gap.
    const Project p = fixtures::project();
    QCOMPARE(Project::fromJson(p.toJson()), p);
    const Leak l = fixtures::leak();
    QCOMPARE(Leak::fromJson(l.toJson()), l);
    const Customer c = fixtures::customer();
    QCOMPARE(Customer::fromJson(c.toJson()), c);
    const ServiceCompany s = fixtures::serviceCompany();
    QCOMPARE(ServiceCompany::fromJson(s.toJson()), s);
    const UnitSystem u{"0", "1", "2", "Metric"};
    QCOMPARE(UnitSystem::fromJson(u.toJson()), u);

    // Unicode survives the trip through the map's UTF-8 texts.
    Project chinese = p;
    chinese.name = QStringLiteral("压缩空气 Plant");
    QCOMPARE(Project::fromJson(chinese.toJson()).name, chinese.name);
}

// The record's column map is `json` (its fields' names and values in table
// order, reals as reals); its fields name the columns of its table in order;
// and it comes back whole from its column map, and from the row written by
// that map both through the row reader and through the row's map.
template<typename Record>
static void checkColumns(const Record &record, const std::string &table, const char *json)
{
    // A failing QCOMPARE returns from this helper only, not from its caller. The callers do
    // nothing after it, so no later step runs on a failed record.
    const ColumnMap map = record.toJson();
    // Comparing text rather than maps also pins key order and number type: 5.0 dumps as "5.0" but
    // an integer 5 as "5", which would compare equal as numbers.
    QCOMPARE(QString::fromStdString(map.dump()), QString::fromUtf8(json));
    QStringList fieldNames;
    for (const RecordField<Record> &field : Record::fields())
        fieldNames << QString::fromUtf8(field.name);
    QStringList keys;
    for (const auto &item : map.items())
        keys << QString::fromStdString(item.key());
    QCOMPARE(keys, fieldNames);
    QCOMPARE(Record::fromJson(map), record);

    // Declaration order matters: locals are destroyed in reverse, so the statements go before the
    // database and the database before the directory holding its file.
    QTemporaryDir dir;
    Database db(dir.filePath("records.db"));
    // The tables come from the program's own schema, so a column added, dropped or moved there
    // without the matching record field fails the check below.
    for (const std::string &statement : DBManager::schema())
        db.exec(statement);
    QStringList tableColumns;
    Statement info(db, "SELECT name FROM pragma_table_info(" + quoteIdentifier(table) + ")");
    while (info.step())
        tableColumns << QString::fromStdString(std::string(info.textBytes(0)));
    QCOMPARE(tableColumns, fieldNames);

    // The SQL text and the bound values are both made from the same map, so placeholders and
    // values follow one order.
    Statement insert(db, tableops::insertSql(table, map));
    tableops::bindColumns(insert, map);
    insert.run();
    Statement select(db, "SELECT * FROM " + quoteIdentifier(table));
    QVERIFY(select.step());
    // The reader is set up from the statement and then reads the row that step() has already
    // reached.
    RowReader<Record> reader(select);
    Record read;
    QVERIFY(reader.read(select, read));
    QCOMPARE(read, record);
    // The statement has not been stepped again, so this reads the same row by the second path,
    // through a column map.
    QCOMPARE(Record::fromJson(select.row()), record);
}

// Each record with a value in every field that no other field of it holds, so
// that a field left out, or written or read through another's member, shows.
void TestRecords::everyColumnGoesEveryWay_data()
{
    QTest::addColumn<KindCheck>("check");
    QTest::newRow("leak") << KindCheck([] {
        // The integers exceed 32 bits on purpose: 5000000004 cut to 32 bits would come back as
        // 705032708. The fractions are exact in binary, so both text and equality comparisons are
        // exact.
        checkColumns(Leak{"L-id", "P-id", "1600000001", "1600000002", "tag", "location", "group", "note", 1.5, 2.25,
                          3.125, 5000000004, 4.0625, 5.0, "voice 1", "voice 2", "image 1", "image 2", "mm", "USD",
                          "cfm", "psi", "ft3", 6.75, 5000000007},
                     "leak",
                     R"({"id":"L-id","project_id":"P-id","create_at":"1600000001","update_at":"1600000002",)"
                     R"("tag":"tag","location":"location","grp":"group","note":"note","distance":1.5,)"
                     R"("pressure":2.25,"sound_level":3.125,"leakage_grade":5000000004,"calculate_loss":4.0625,)"
                     R"("calculate_costs":5.0,"voice1_url":"voice 1","voice2_url":"voice 2",)"
                     R"("image1_url":"image 1","image2_url":"image 2","distance_unit":"mm","currency_unit":"USD",)"
                     R"("flow_unit":"cfm","pressure_unit":"psi","volume_unit":"ft3","cost_per_unit":6.75,)"
                     R"("operating_hour_per_year":5000000007})");
    });
    // The initializer stops after image 2, leaving the last seven members as empty optionals. They
    // must still appear as keys with null, and come back empty from the database's NULLs.
    QTest::newRow("leak without its units") << KindCheck([] {
        checkColumns(Leak{"L-id", "P-id", "1", "2", "tag", "location", "group", "note", 1.5, 2.25, 3.125, 4, 4.0625,
                          5.0, "voice 1", "voice 2", "image 1", "image 2"},
                     "leak",
                     R"({"id":"L-id","project_id":"P-id","create_at":"1","update_at":"2","tag":"tag",)"
                     R"("location":"location","grp":"group","note":"note","distance":1.5,"pressure":2.25,)"
                     R"("sound_level":3.125,"leakage_grade":4,"calculate_loss":4.0625,"calculate_costs":5.0,)"
                     R"("voice1_url":"voice 1","voice2_url":"voice 2","image1_url":"image 1",)"
                     R"("image2_url":"image 2","distance_unit":null,"currency_unit":null,"flow_unit":null,)"
                     R"("pressure_unit":null,"volume_unit":null,"cost_per_unit":null,)"
                     R"("operating_hour_per_year":null})");
    });
    // The price is the whole number 2.0, so a real that turned into an integer on the way would
    // show as "2" in the text.
    QTest::newRow("project") << KindCheck([] {
        checkColumns(Project{"P-id", "1600000001", "1600000002", "name", "note", "mm", "USD", "cfm", "psi", "ft3",
                             2.0, 5000000002},
                     "project",
                     R"({"id":"P-id","create_at":"1600000001","update_at":"1600000002","name":"name",)"
                     R"("note":"note","distance_unit":"mm","currency_unit":"USD","flow_unit":"cfm",)"
                     R"("pressure_unit":"psi","volume_unit":"ft3","cost_per_unit":2.0,)"
                     R"("operating_hour_per_year":5000000002})");
    });
    QTest::newRow("customer") << KindCheck([] {
        checkColumns(Customer{"C-id", "1", "2", "name", "address 1", "address 2", "zip", "city", "country", "note"},
                     "customer",
                     R"({"id":"C-id","create_at":"1","update_at":"2","name":"name","address1":"address 1",)"
                     R"("address2":"address 2","zip":"zip","city":"city","country":"country","note":"note"})");
    });
    // Near-alike fields get distinct texts, such as "address 1" and "address 2", so swapping two
    // of them changes the result.
    QTest::newRow("service company") << KindCheck([] {
        checkColumns(ServiceCompany{"S-id", "1", "2", "name", "address 1", "address 2", "zip", "city", "country",
                                    "email", "phone", "contact", "logo"},
                     "service_company",
                     R"({"id":"S-id","create_at":"1","update_at":"2","name":"name","address1":"address 1",)"
                     R"("address2":"address 2","zip":"zip","city":"city","country":"country",)"
                     R"("contact_email":"email","contact_phone":"phone","contact_name":"contact",)"
                     R"("logo_url":"logo"})");
    });
    QTest::newRow("unit system") << KindCheck([] {
        checkColumns(UnitSystem{"U-id", "1", "2", "Metric"}, "unit_system",
                     R"({"id":"U-id","create_at":"1","update_at":"2","unit_system":"Metric"})");
    });
}

void TestRecords::everyColumnGoesEveryWay()
{
    // The row's function carries its record, table name and expected text, so failures inside it
    // are reported under that row's name.
    QFETCH(KindCheck, check);
    check();
}

void TestRecords::absentLeakUnitsBecomeNullAndBack()
{
    // Only four of the optional fields are cleared; the others keep the fixture's values, so the
    // final comparison covers a mix of set and empty.
    Leak l = fixtures::leak();
    l.distance_unit.reset();
    l.currency_unit.reset();
    l.cost_per_unit.reset();
    l.operating_hour_per_year.reset();
    const ColumnMap map = l.toJson();
    // contains comes first because operator[] on a const map cannot insert and requires the key to
    // exist.
    QVERIFY(map.contains("distance_unit") && map["distance_unit"].is_null());
    QVERIFY(map["cost_per_unit"].is_null());
    QVERIFY(map["operating_hour_per_year"].is_null());
    QCOMPARE(Leak::fromJson(map), l);
}

void TestRecords::toJsonKeepsTableOrder_data()
{
    // The expected orders are written out by hand rather than taken from Record::fields(), so
    // reordering the fields cannot silently change the expectation too.
    QTest::addColumn<ColumnMap>("map");
    QTest::addColumn<QString>("columns"); // the table's columns in order
    QTest::newRow("leak") << fixtures::leak().toJson()
                          << "id project_id create_at update_at tag location grp note distance pressure sound_level "
                             "leakage_grade calculate_loss calculate_costs voice1_url voice2_url image1_url image2_url "
                             "distance_unit currency_unit flow_unit pressure_unit volume_unit cost_per_unit "
                             "operating_hour_per_year";
    QTest::newRow("project") << fixtures::project().toJson()
                             << "id create_at update_at name note distance_unit currency_unit flow_unit "
                                "pressure_unit volume_unit cost_per_unit operating_hour_per_year";
    QTest::newRow("service company") << fixtures::serviceCompany().toJson()
                                     << "id create_at update_at name address1 address2 zip city country "
                                        "contact_email contact_phone contact_name logo_url";
    QTest::newRow("customer") << fixtures::customer().toJson()
                              << "id create_at update_at name address1 address2 zip city country note";
    // The two timestamps are left at their defaults, yet their keys are still expected in the map.
    UnitSystem system;
    system.id = "0";
    system.unit_system = "Metric";
    QTest::newRow("unit system") << system.toJson() << "id create_at update_at unit_system";
}

void TestRecords::toJsonKeepsTableOrder()
{
    QFETCH(ColumnMap, map);
    QFETCH(QString, columns);
    QStringList keys;
    for (const auto &item : map.items())
        keys << QString::fromStdString(item.key());
    QCOMPARE(keys, columns.split(' '));
    // Wrapping the tag in QByteArray compares its text instead of two pointers. The types are
    // checked on the project row only: hours must stay an integer and the price a real.
    if (QByteArray(QTest::currentDataTag()) == "project") {
        QVERIFY(map["operating_hour_per_year"].is_number_integer());
        QVERIFY(map["cost_per_unit"].is_number_float());
    }
}

void TestRecords::errorTextNamesRecordAndField()
{
    ColumnMap map = fixtures::leak().toJson();
    // A real in an integer field triggers the error whose text is examined.
    map["leakage_grade"] = 2.0;
    // Caught by hand because the message is needed, not just the exception type. Reaching QFAIL
    // means fromJson accepted the value.
    try {
        Leak::fromJson(map);
        QFAIL("no error");
    } catch (const RecordTypeError &e) {
        const QString text = QString::fromUtf8(e.what());
        // Only the record name, the field name and the expected type are required, so the rest of
        // the wording can change freely. On failure the full message is printed.
        QVERIFY2(text.contains("Leak") && text.contains("leakage_grade") && text.contains("integer"), e.what());
    }
}

void TestRecords::textForms()
{
    Leak l = fixtures::leak("L9");
    // Whole reals must keep one decimal, so 3 prints as "3.0" and 960 as "960.0", while 0.25 and
    // 3.53 print as they are.
    l.distance = 3;
    l.pressure = 0.25;
    l.calculate_loss = 3.53;
    l.calculate_costs = 960;
    QCOMPARE(l.toString(), QStringLiteral("L9, distance: 3.0, pre:0.25, loss:3.53, cost:960.0"));
    // The integer at the end prints without a decimal point, unlike the real 20.0 before it.
    // Punctuation and spacing are part of the expected text.
    QCOMPARE(fixtures::project("P1").toString(),
             QStringLiteral("P1, dis:cm, cur:EUR, flow:l/min, press:bar, vol:1000m3, :20.0, 8000"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include that follows is
// required because a Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
