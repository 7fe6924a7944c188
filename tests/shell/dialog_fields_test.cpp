// Dialog field helpers: the strict number grammar, the one-operator
// evaluator, formatted texts in the shared buffer and thousands separators.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cstring>
#include <string>

#include "platform/dialogs.h"
#include "shell/dialogs/dialog_fields.h"

namespace {

constexpr int kField = 1172;

intptr_t NoProc(WindowHandle, Message, uintptr_t, intptr_t) {
    return 0;
}

class DialogFieldsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetUi();
        ResetDialogs();
        DialogTemplate t;
        t.id = 1;
        t.controls = {{kField, ControlKind::edit, "", {0, 0, 40, 12}, 0}};
        dialog = CreateModelessDialog(t, kNoWindow, NoProc, 0);
        ASSERT_NE(dialog, kNoWindow);
    }
    void TearDown() override {
        ResetDialogs();
        ResetUi();
    }
    WindowHandle dialog = kNoWindow;
};

TEST(FieldNumberTest, StrictGrammar) {
    const struct {
        const char* text;
        double value;
        size_t length;
    } cases[] = {
        {"3.5", 3.5, 3},
        {"  3.5mm", 3.5, 5},
        {"\t-2", -2.0, 3},
        {"+.5", 0.5, 3},
        {"7.", 7.0, 2},
        {"1e3", 1000.0, 3},
        {"1.5E-2x", 0.015, 6},
        {"2e", 2.0, 1}, // an exponent without digits is not part of the number
        {"2e+", 2.0, 1},
        {"0x1A", 0.0, 1}, // no hexadecimal: the number is the 0
        {"nan", 0.0, 0},
        {"inf", 0.0, 0},
        {"-infinity", 0.0, 0},
        {"", 0.0, 0},
        {"abc", 0.0, 0},
        {"-", 0.0, 0},
        {".", 0.0, 0},
        {"- 5", 0.0, 0},
        {"1e999", DBL_MAX, 5}, // saturates instead of becoming infinite
        {"-1e999", -DBL_MAX, 6},
        {"1e-999", 0.0, 6},
        {"1,5", 1.0, 1}, // the point is the separator whatever the locale
    };
    for (const auto& c : cases) {
        size_t length = 99;
        EXPECT_EQ(ReadFieldNumber(c.text, &length), c.value) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST(FieldNumberTest, IntegersSaturate) {
    const struct {
        const char* text;
        int value;
        int found;
    } cases[] = {
        {"42", 42, 1},
        {"  -17 px", -17, 1},
        {"+3", 3, 1},
        {"2147483647", INT_MAX, 1},
        {"2147483648", INT_MAX, 1},
        {"99999999999999999999", INT_MAX, 1},
        {"-2147483648", INT_MIN, 1},
        {"-99999999999", INT_MIN, 1},
        {"0x10", 0, 1},
        {"x", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
    };
    for (const auto& c : cases) {
        int found = -1;
        EXPECT_EQ(ReadFieldInteger(c.text, &found), c.value) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
}

TEST(EvalSimpleExpressionTest, OneOperatorLeftToRight) {
    const struct {
        const char* text;
        double value;
        int result;
    } cases[] = {
        {"12.5+2.5", 15.0, 1},
        {"10-4", 6.0, 1},
        {"3*4", 12.0, 1},
        {"10/4", 2.5, 1},
        {"10/0", 10.0, 1}, // a division by zero keeps the first operand
        {"2+3*4", 5.0, 1}, // one operator only
        {"-5", -5.0, 0},
        {"-5-2", -7.0, 1},
        {"-5*-2", 10.0, 1},
        {"1e-5", 1e-5, 0}, // the exponent's sign is no operator
        {"1e2+1", 101.0, 1},
        {"5 + 2", 7.0, 1},
        {"7", 7.0, 0},
        {"7+", 7.0, 1}, // no second operand: 0.0
        {"7*", 0.0, 1},
        {"abc", 0.0, 0}, // no digits
        {"", 0.0, 0},
        {"x-3", 0.0, 0},             // the search starts behind the first numeric character
        {"1e308*1e308", DBL_MAX, 1}, // huge results saturate
        {"-1e308-1e308", -DBL_MAX, 1},
        {"nan+1", 0.0, 0}, // "nan" is no number: no operand before the operator
    };
    for (const auto& c : cases) {
        double value = -123.0;
        EXPECT_EQ(EvalSimpleExpression(c.text, &value), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(InsertThousandsSeparatorsTest, GroupsOfThreeFromTheRight) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"1234567", "1,234,567"},
        {"123456", "123,456"},
        {"1000", "1,000"},
        {"999", "999"},
        {"0", "0"},
        {"", ""},
        {"2147483647", "2,147,483,647"},
    };
    for (const auto& c : cases) {
        char buffer[16] = {};
        std::strcpy(buffer, c.text);
        InsertThousandsSeparators(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.text;
    }
}

TEST_F(DialogFieldsTest, FieldsAreWrittenAndReadThroughTheBuffer) {
    SetDlgItemDouble(dialog, kField, "%8.3f", 1.5);
    EXPECT_EQ(GetDialogItemText(dialog, kField), "   1.500");
    // A formatted text never overruns the 32-byte buffer: cut at 31 characters.
    SetDlgItemDouble(dialog, kField, "%f", 1e30);
    EXPECT_EQ(GetDialogItemText(dialog, kField).size(), kDialogTextBufferSize - 1);
    EXPECT_EQ(gDialogTextBuffer[kDialogTextBufferSize - 1], '\0');
    // A format that is not one %f conversion writes an empty text.
    SetDlgItemDouble(dialog, kField, "%s", 1.0);
    EXPECT_EQ(GetDialogItemText(dialog, kField), "");

    const struct {
        const char* text;
        double number;
        double expression;
        int integer;
    } cases[] = {
        {"  3.5mm", 3.5, 3.5, 3},
        {"", 0.0, 0.0, 0},
        {"10/4", 10.0, 2.5, 10},
        {"-5-2", -5.0, -7.0, -5},
        // Only the first 24 characters count.
        {"123456789012345678901234567890", 123456789012345678901234.0, 123456789012345678901234.0,
         INT_MAX},
        {"                       9", 9.0, 9.0, 9},
        {"                        9", 0.0, 0.0, 0},
    };
    for (const auto& c : cases) {
        SetDialogItemText(dialog, kField, c.text);
        EXPECT_DOUBLE_EQ(GetDlgItemDouble(dialog, kField), c.number) << c.text;
        EXPECT_DOUBLE_EQ(GetDlgItemExpression(dialog, kField), c.expression) << c.text;
        EXPECT_EQ(GetDlgItemInteger(dialog, kField), c.integer) << c.text;
    }
}

TEST_F(DialogFieldsTest, UserLocaleChangesNothing) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    SetDlgItemDouble(dialog, kField, "%5.3f", 2.25);
    EXPECT_EQ(GetDialogItemText(dialog, kField), "2.250");
    EXPECT_EQ(GetDlgItemDouble(dialog, kField), 2.25);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
