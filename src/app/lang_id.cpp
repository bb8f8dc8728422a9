/*
 * Converts a QLocale into a 16-bit language id with two linear table searches. The language alone
 * gives the primary id; language and territory together give the sub id, except for Nynorsk,
 * Serbian and Bosnian, which are settled in code because they share a primary id with a sibling
 * language. The sub id is then shifted above the ten primary bits. The tables are constant and
 * nothing is cached, so calls do not depend on each other.
 */
#include "app/lang_id.h"

#include <QLocale>

namespace {

// The search stops at the first row for a language, so a second row for the same one would have no
// effect. Different languages may share a primary id.
struct PrimaryRow {
  QLocale::Language language;
  // Must not be 0, which the lookup takes as "not found", and must fit in ten bits, or it would
  // run into the sub id.
  uint16_t primary;
};
// The system's primary language ids.
constexpr PrimaryRow kPrimary[] = {
    {QLocale::C, 0x09},  // the untranslated program: English
    {QLocale::Arabic, 0x01},     {QLocale::Bulgarian, 0x02},   {QLocale::Catalan, 0x03},
    {QLocale::Chinese, 0x04},    {QLocale::Czech, 0x05},       {QLocale::Danish, 0x06},
    {QLocale::German, 0x07},     {QLocale::Greek, 0x08},       {QLocale::English, 0x09},
    {QLocale::Spanish, 0x0A},    {QLocale::Finnish, 0x0B},     {QLocale::French, 0x0C},
    {QLocale::Hebrew, 0x0D},     {QLocale::Hungarian, 0x0E},   {QLocale::Icelandic, 0x0F},
    {QLocale::Italian, 0x10},    {QLocale::Japanese, 0x11},    {QLocale::Korean, 0x12},
    {QLocale::Dutch, 0x13},      {QLocale::NorwegianBokmal, 0x14}, {QLocale::NorwegianNynorsk, 0x14},
    {QLocale::Polish, 0x15},     {QLocale::Portuguese, 0x16},  {QLocale::Romanian, 0x18},
    {QLocale::Russian, 0x19},    {QLocale::Croatian, 0x1A},    {QLocale::Serbian, 0x1A},
    {QLocale::Bosnian, 0x1A},    {QLocale::Slovak, 0x1B},      {QLocale::Albanian, 0x1C},
    {QLocale::Swedish, 0x1D},    {QLocale::Thai, 0x1E},        {QLocale::Turkish, 0x1F},
    {QLocale::Urdu, 0x20},       {QLocale::Indonesian, 0x21},  {QLocale::Ukrainian, 0x22},
    {QLocale::Belarusian, 0x23}, {QLocale::Slovenian, 0x24},   {QLocale::Estonian, 0x25},
    {QLocale::Latvian, 0x26},    {QLocale::Lithuanian, 0x27},  {QLocale::Persian, 0x29},
    {QLocale::Vietnamese, 0x2A}, {QLocale::Armenian, 0x2B},    {QLocale::Basque, 0x2D},
    {QLocale::Macedonian, 0x2F}, {QLocale::Afrikaans, 0x36},   {QLocale::Georgian, 0x37},
    {QLocale::Hindi, 0x39},      {QLocale::Malay, 0x3E},       {QLocale::Kazakh, 0x3F},
    {QLocale::Swahili, 0x41},    {QLocale::Bengali, 0x45},     {QLocale::Tamil, 0x49},
    {QLocale::Galician, 0x56},
};

// Both language and territory have to match. A pair that is not listed gets sub id 1, so a new row
// is needed only where the number differs.
struct SubRow {
  QLocale::Language language;
  QLocale::Territory territory;
  // Has to fit in the six bits above the primary id, so 63 is the limit.
  uint16_t sub;
};
// Country variants whose sub id is not 1.
constexpr SubRow kSub[] = {
    {QLocale::Chinese, QLocale::Taiwan, 1},          {QLocale::Chinese, QLocale::China, 2},
    {QLocale::Chinese, QLocale::HongKong, 3},        {QLocale::Chinese, QLocale::Singapore, 4},
    {QLocale::Chinese, QLocale::Macau, 5},
    {QLocale::English, QLocale::UnitedKingdom, 2},   {QLocale::English, QLocale::Australia, 3},
    {QLocale::English, QLocale::Canada, 4},          {QLocale::English, QLocale::NewZealand, 5},
    {QLocale::English, QLocale::Ireland, 6},         {QLocale::English, QLocale::SouthAfrica, 7},
    {QLocale::English, QLocale::Jamaica, 8},         {QLocale::English, QLocale::Belize, 10},
    {QLocale::English, QLocale::TrinidadAndTobago, 11}, {QLocale::English, QLocale::Zimbabwe, 12},
    {QLocale::English, QLocale::Philippines, 13},    {QLocale::English, QLocale::India, 16},
    {QLocale::English, QLocale::Malaysia, 17},       {QLocale::English, QLocale::Singapore, 18},
    {QLocale::German, QLocale::Switzerland, 2},      {QLocale::German, QLocale::Austria, 3},
    {QLocale::German, QLocale::Luxembourg, 4},       {QLocale::German, QLocale::Liechtenstein, 5},
    {QLocale::Spanish, QLocale::Spain, 3},           {QLocale::Spanish, QLocale::Mexico, 2},
    {QLocale::Spanish, QLocale::Guatemala, 4},       {QLocale::Spanish, QLocale::CostaRica, 5},
    {QLocale::Spanish, QLocale::Panama, 6},          {QLocale::Spanish, QLocale::DominicanRepublic, 7},
    {QLocale::Spanish, QLocale::Venezuela, 8},       {QLocale::Spanish, QLocale::Colombia, 9},
    {QLocale::Spanish, QLocale::Peru, 10},           {QLocale::Spanish, QLocale::Argentina, 11},
    {QLocale::Spanish, QLocale::Ecuador, 12},        {QLocale::Spanish, QLocale::Chile, 13},
    {QLocale::Spanish, QLocale::Uruguay, 14},        {QLocale::Spanish, QLocale::Paraguay, 15},
    {QLocale::Spanish, QLocale::Bolivia, 16},        {QLocale::Spanish, QLocale::ElSalvador, 17},
    {QLocale::Spanish, QLocale::Honduras, 18},       {QLocale::Spanish, QLocale::Nicaragua, 19},
    {QLocale::Spanish, QLocale::PuertoRico, 20},     {QLocale::Spanish, QLocale::UnitedStates, 21},
    {QLocale::French, QLocale::Belgium, 2},          {QLocale::French, QLocale::Canada, 3},
    {QLocale::French, QLocale::Switzerland, 4},      {QLocale::French, QLocale::Luxembourg, 5},
    {QLocale::French, QLocale::Monaco, 6},
    {QLocale::Italian, QLocale::Switzerland, 2},     {QLocale::Dutch, QLocale::Belgium, 2},
    {QLocale::Portuguese, QLocale::Portugal, 2},     {QLocale::Swedish, QLocale::Finland, 2},
};

}  // namespace

uint16_t LangIdFromLocale(const QLocale& locale) {
  const QLocale::Language language = locale.language();
  uint16_t primary = 0;
  for (const PrimaryRow& row : kPrimary)
    if (row.language == language) {
      primary = row.primary;
      break;
    }
  // Without a primary id the territory is not looked at, and the result is plain 0 instead of a
  // sub id on its own.
  if (primary == 0) return 0;
  // The default for countries without a row: German in Germany finds none and becomes (1 << 10) |
  // 0x07 = 0x0407.
  uint16_t sub = 1;
  // Nynorsk and Bokmal share 0x14, and only the sub id separates them: 0x0814 here, while Bokmal
  // passes through the table search without a match and stays 0x0414.
  if (language == QLocale::NorwegianNynorsk) {
    sub = 2;
  } else if (language == QLocale::Serbian) {
    // Latin 2, Cyrillic 3 (Croatian is 1 under the same primary id).
    sub = locale.script() == QLocale::LatinScript ? 2 : 3;
  } else if (language == QLocale::Bosnian) {
    // Bosnian gets 5 whatever its script or territory, giving 0x141A. This keeps it apart from
    // Croatian and Serbian under the shared 0x1A.
    sub = 5;
  } else {
    // English in Canada finds 4 and becomes 0x1009. The Taiwan row repeats the default 1, so after
    // the loop the sub id alone cannot tell Taiwan from an unlisted territory; that is why the
    // Chinese check below asks for the territory as well.
    for (const SubRow& row : kSub)
      if (row.language == language && row.territory == locale.territory()) {
        sub = row.sub;
        break;
      }
    // Chinese without a known country: the mainland's variant.
    if (language == QLocale::Chinese && sub == 1 && locale.territory() != QLocale::Taiwan) sub = 2;
  }
  // The shift is done in int and narrowed afterwards. The largest sub id in use, 21, gives 0x5400
  // before the primary bits are added, well inside 16 bits. Serbian in Latin script gives 0x081A.
  return static_cast<uint16_t>((sub << 10) | primary);
}

// Asks Qt for the system locale on each call, independent of a default locale the program may have
// set with QLocale::setDefault.
uint16_t UserDefaultLangId() { return LangIdFromLocale(QLocale::system()); }
