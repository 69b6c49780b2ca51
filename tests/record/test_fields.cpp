#include "record/fields.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(FieldTable, EveryRowIsReachableByItsNameAndIndex) {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const FieldInfo &info = allFields()[i];
        SCOPED_TRACE(info.name.toStdString());
        EXPECT_EQ(static_cast<std::size_t>(info.field), i);
        EXPECT_EQ(&fieldInfo(info.field), &info);
        EXPECT_EQ(fieldByName(info.name), info.field);
    }
    // Exact names only: the binding must not pick up a look-alike widget.
    EXPECT_EQ(fieldByName(u"edpassword"), std::nullopt);
    EXPECT_EQ(fieldByName(u"Edit1 "), std::nullopt);
    EXPECT_EQ(fieldByName(u""), std::nullopt);
}

TEST(FieldTable, FactsAreConsistent) {
    QSet<QString> keys;
    for (const FieldInfo &info : allFields()) {
        SCOPED_TRACE(info.name.toStdString());
        if (info.kind == FieldKind::Choice) {
            EXPECT_GE(info.items.size(), 2);
            EXPECT_GE(info.defaultChoice, 0);
            EXPECT_LT(info.defaultChoice, info.items.size());
        }
        if (info.kind == FieldKind::Time) {
            EXPECT_TRUE(info.defaultTime.isValid());
        }
        if (info.kind == FieldKind::Text && info.maxLength > 0) {
            EXPECT_LE(info.defaultText.size(), info.maxLength);
        }
        EXPECT_EQ(info.iniSection.isEmpty(), info.iniKey.isEmpty());
        if (info.stored()) {
            // Two fields under one key would overwrite each other in the settings file.
            const QString key = info.iniSection + u'/' + info.iniKey.toLower();
            EXPECT_FALSE(keys.contains(key)) << key.toStdString();
            keys.insert(key);
        }
    }
}

// Messages name a field by its caption alone (a list of differences, a refusal), so no two share
// one; a ranged number is a text the window lets only digits into, and its default lies in range.
TEST(FieldTable, CaptionsAreUniqueAndRangesFitTheirFields) {
    QSet<QString> captions;
    for (const FieldInfo &info : allFields()) {
        SCOPED_TRACE(info.name.toStdString());
        EXPECT_FALSE(info.caption.isEmpty());
        EXPECT_FALSE(captions.contains(info.caption)) << info.caption.toStdString();
        captions.insert(info.caption);
        EXPECT_EQ(KeyFilterFor(info.name), info.keyFilter);
        if (!info.range)
            continue;
        EXPECT_EQ(info.kind, FieldKind::Text);
        ASSERT_TRUE(info.keyFilter);
        EXPECT_FALSE(KeyFilterAccepts(*info.keyFilter, '-')) << "no sign can be typed";
        EXPECT_TRUE(info.range->contains(info.defaultText.toLongLong()));
        EXPECT_LE(info.range->min, info.range->max);
    }
    EXPECT_EQ(KeyFilterFor(u"Label17"), std::nullopt) << "a control that is no field has no filter";
}

// A number outside the range becomes the nearest limit; 0 stays where the range keeps it.
TEST(FieldTable, RangesBringNumbersToTheNearestLimit) {
    const FieldRange period{30, 600, true};
    const struct {
        long long value, limited;
    } cases[] = {{0, 0}, {1, 30}, {-5, 30}, {29, 30}, {30, 30}, {600, 600}, {601, 600}, {99999, 600}};
    for (const auto &c : cases)
        EXPECT_EQ(period.limited(c.value), c.limited) << c.value;
    const FieldRange plain{10, 3600};
    EXPECT_EQ(plain.limited(0), 10);
    EXPECT_FALSE(plain.contains(0));
    const FieldRange open{10, std::numeric_limits<int>::max()};
    EXPECT_FALSE(open.hasMax());
    EXPECT_EQ(open.limited(5'000'000'000LL), std::numeric_limits<int>::max());
}

TEST(FieldTable, ComplementSidesAndIdentityAreNotStored) {
    for (Field field : {Field::WEP, Field::bit128, Field::RadioButton6, Field::RadioButton1,
                        Field::RadioButton4, Field::SerNum, Field::Panel16, Field::MacView})
        EXPECT_FALSE(fieldInfo(field).stored()) << fieldName(field).toStdString();
    // The send times and the on-times swap key names in the settings file.
    EXPECT_EQ(fieldInfo(Field::SendTime2).iniKey, "OnTime2");
    EXPECT_EQ(fieldInfo(Field::OnTime2).iniKey, "DurationTime2");
    EXPECT_EQ(fieldInfo(Field::Point3OutGPRS).iniKey, "p3outgprs");
    EXPECT_EQ(fieldInfo(Field::bit64).iniKey, "64bit");
}

TEST(FieldTable, GroupsNameTheirOwnFields) {
    EXPECT_EQ(inputFields(3).TempBox, Field::TempBox3);
    EXPECT_EQ(inputFields(4).GPRS, Field::GPRS4);
    EXPECT_EQ(analogFields(2).Usr, Field::Usr2);
    EXPECT_EQ(sendFields(3).OnTime, Field::OnTime3);
    EXPECT_EQ(pointFields(2).Lonmm, Field::Point2Lonmm);
    EXPECT_EQ(pointFields(3).OnTime, Field::edPoint3OnTime);
}

TEST(Hemisphere, OnlySOrWInEitherCaseTurnsTheSign) {
    struct Case {
        const char16_t *text;
        bool south;
        bool west;
    };
    const Case cases[] = {
        {u"S", true, false},   {u"s", true, false},  {u"W", false, true}, {u"w", false, true},
        {u"N", false, false},  {u"E", false, false}, {u"", false, false}, {u" S", false, false},
        {u"SW", false, false}, {u"Ю", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(isSouth(QStringView(c.text)), c.south);
        EXPECT_EQ(isWest(QStringView(c.text)), c.west);
    }
}

} // namespace
