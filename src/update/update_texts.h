#pragma once

// Numbers of the main string table's texts of the update check.
namespace calimor::str {
inline constexpr int NoInternet = 252;          // "Unable to connect to Internet"
inline constexpr int NoFtpServer = 253;         // "Unable to connect to the FTP server"
inline constexpr int UpdateFailure = 254;       // "Failure to update"
inline constexpr int OpeningInternet = 255;
inline constexpr int ConnectingServer = 256;
inline constexpr int CheckingUpdates = 257;
inline constexpr int UpdatedWithSuccess = 258;  // "\"%s\" has been updated with success"
inline constexpr int NoUpdates = 259;           // "No updates available to %s."
inline constexpr int UpdateQuestion = 260;
inline constexpr int NewVersionQuestion = 265;  // names the version as "\"%s.\""
inline constexpr int DownloadPage = 266;
inline constexpr int CopyingUpdate = 342;       // "Copy of the update file: \"%s\""
inline constexpr int UpdateCopied = 343;        // "The update file \"%s\" has been copied."
inline constexpr int BackingUpStates = 344;
// The update's own texts.
inline constexpr int SignatureRefused = 9700;   // file name
inline constexpr int NoPublicKey = 9701;        // file name
inline constexpr int DownloadCutShort = 9702;   // file name, bytes received, bytes listed
inline constexpr int DownloadFailed = 9703;     // file name, error text
inline constexpr int ReplaceFailed = 9704;      // file name, error text
inline constexpr int ConnectionInProgress = 9705;
inline constexpr int UpdateBoxCaption = 9706;
inline constexpr int QuestionCaption = 9707;
inline constexpr int DoNotAskAgain = 9708;
inline constexpr int YesButton = 9709;
inline constexpr int NoButton = 9710;
inline constexpr int ContinueButton = 9711;
inline constexpr int SignatureMissing = 9712;   // file name, error text
inline constexpr int ReloadFailed = 9713;       // file name
inline constexpr int UpdateCommandQuestion = 9714;
inline constexpr int PageNotOpened = 9715;     // address
}  // namespace calimor::str
