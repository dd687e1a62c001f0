#pragma once

#include <QString>

namespace calimor::regedit {

// The editor's own string table, in French (the default set), English, German, Spanish and
// Italian. The set is the one of the user-interface language (QLocale's default), French when
// none matches.
enum class Language { French, English, German, Spanish, Italian };

Language currentLanguage();
// Text `number` in the current language; empty when the table has none.
QString rs(int number);
QString rs(int number, Language language);
bool hasRovaneString(int number);

// Numbers the code names directly.
namespace rstr {
inline constexpr int Title = 1;             // "Registry [%s]"
inline constexpr int DefaultName = 2;       // "(default)"
inline constexpr int UndefinedValue = 3;    // "(undefined value)"
inline constexpr int Error = 5;
inline constexpr int AddKeyTitle = 6;
inline constexpr int DeleteKeyTitle = 7;
inline constexpr int DeleteValueTitle = 8;
inline constexpr int DeleteValueQuestion = 10;
inline constexpr int AddValueTitle = 12;
inline constexpr int ModifyValueTitle = 13;
inline constexpr int BadDword = 14;
inline constexpr int AlreadyIndicated = 24;  // "Workstation already indicated!  \n"
inline constexpr int AlreadyIndicatedCaption = 25;
inline constexpr int AllFiles = 29;
inline constexpr int DeleteKeyQuestion = 31;
inline constexpr int FileMenu = 100;
inline constexpr int ManagementMenu = 101;
inline constexpr int RegistryMenu = 102;
inline constexpr int QuitItem = 103;
inline constexpr int RefreshItem = 104;
inline constexpr int AddKeyItem = 105;
inline constexpr int AddValueItem = 106;
inline constexpr int EditItem = 107;
inline constexpr int SearchItem = 108;
inline constexpr int ReplaceItem = 109;
inline constexpr int DeleteItem = 110;
inline constexpr int ExportItem = 111;
inline constexpr int ImportItem = 112;
inline constexpr int KeyNameLabel = 113;
inline constexpr int InLabel = 114;
inline constexpr int OkButton = 115;
inline constexpr int CancelButton = 116;
inline constexpr int ValueNameLabel = 117;
inline constexpr int ValueTypeLabel = 118;
inline constexpr int DataLabel = 119;
inline constexpr int BaseGroup = 120;
inline constexpr int HexadecimalButton = 121;
inline constexpr int DecimalButton = 122;
inline constexpr int ExportTextItem = 123;
inline constexpr int ImportTextItem = 124;
inline constexpr int TextFilesKind = 125;
inline constexpr int ExportTextTip = 126;
inline constexpr int ImportTextTip = 127;
inline constexpr int LineError = 128;          // "Line %d: %s"
inline constexpr int NothingImported = 129;    // "The file was not imported; nothing was changed:\n%s"
inline constexpr int ImportStopped = 130;      // "Import stopped at line %d: ..."
inline constexpr int CannotWriteFile = 131;
inline constexpr int CannotReadFile = 132;
inline constexpr int NoNetwork = 133;
inline constexpr int NotATextFile = 134;
inline constexpr int KeyWithoutBracket = 135;
inline constexpr int UnknownRoot = 136;
inline constexpr int ValueOutsideKey = 137;
inline constexpr int BadValueLine = 138;
inline constexpr int BadHexData = 139;
inline constexpr int BadDwordData = 140;
inline constexpr int UnterminatedString = 141;
inline constexpr int EndAfterContinuation = 142;
inline constexpr int Imported = 143;           // "%d keys and %d values imported."
inline constexpr int WholeRootText = 144;
inline constexpr int KeyError = 145;           // "Key %s: %s"
inline constexpr int BadEncoding = 146;
inline constexpr int ComputerRadio = 1000;
inline constexpr int RangeRadio = 1001;
inline constexpr int AddButton = 1002;
inline constexpr int SelectedComputersLabel = 1003;
inline constexpr int RemoveItem = 1004;
inline constexpr int LoadListTip = 1005;
inline constexpr int BadAddress = 1006;       // "Incorrect IP address: %s"
inline constexpr int EmptyRange = 1007;       // "The range from %s to %s holds no address..."
inline constexpr int RangeTooLarge = 1008;    // "The range holds %s addresses; at most %s..."
inline constexpr int NotAComputerName = 1009; // "\"%s\" cannot be the name of a computer."
inline constexpr int SubKeysCut = 1300;       // "The key %s holds more sub-keys than can be listed..."
inline constexpr int ValuesCut = 1301;        // "The key %s holds more values than can be listed..."
inline constexpr int KeyNotWhole = 1302;      // "it holds more values or sub-keys than can be read..."
inline constexpr int SelectComputersTitle = 32859;
inline constexpr int SaveListTip = 32892;
inline constexpr int Delete = 32867;
inline constexpr int Success = 32868;
inline constexpr int HeaderDate = 32869;       // .. 32877: the log's column titles
inline constexpr int Modification = 32878;
inline constexpr int Addition = 32879;
inline constexpr int Failure = 32880;
inline constexpr int Information = 32881;
inline constexpr int DeleteDefaultRefused = 32861;
inline constexpr int RegistryFiles = 32862;
inline constexpr int CannotExport = 32864;
inline constexpr int CannotLoadRegistry = 32894;
}  // namespace rstr

// The printf-like formats of the table take their arguments in order: "%s" texts and "%d"
// numbers.
QString rformat(int number, const QStringList& args);

}  // namespace calimor::regedit
