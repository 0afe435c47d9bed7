/*
 * Turns a failed file operation's kind and path into the Russian sentence the player reads.
 * Template picks a Windows-1251 text by kind, and Message widens it to UTF-16 before putting the
 * path in, so path characters outside the code page survive.
 */
#include "file_error.h"

#include "cp1251.h"

namespace {

// Every template here must hold %1, and just once: Message replaces the first one it finds and
// does not check that there is one. A character outside Windows-1251 stops the compilation.
constexpr cp1251::Text kGeneric{u8"Произошла неизвестная ошибка при обращении к файлу %1."};
constexpr cp1251::Text kFileNotFound{u8"Файл %1 не найден."};
constexpr cp1251::Text kBadPath{u8"Путь %1 недопустим."};
constexpr cp1251::Text kTooManyOpenFiles{u8"Открыто слишком много файлов: %1 не открыт."};
constexpr cp1251::Text kAccessDenied{
    u8"Доступ к %1 запрещён. Запустите русификатор от имени администратора "
    u8"(в Linux — от имени владельца папки игры)."};
constexpr cp1251::Text kBadSeek{u8"Ошибка позиционирования в файле %1."};
constexpr cp1251::Text kHardIO{u8"Ошибка ввода-вывода при обращении к файлу %1."};
constexpr cp1251::Text kSharingViolation{
    u8"Файл %1 занят другой программой. Закройте игру и её лаунчер и повторите."};
constexpr cp1251::Text kLockViolation{
    u8"Часть файла %1 заблокирована другой программой. Закройте игру и её лаунчер и повторите."};
constexpr cp1251::Text kDiskFull{
    u8"Недостаточно места на диске для записи в %1. Освободите место и повторите."};
constexpr cp1251::Text kEndOfFile{u8"Попытка чтения за концом файла %1."};
constexpr cp1251::Text kLink{
    u8"%1 — ссылка на другой файл, а русификатор через ссылки не пишет. "
    u8"Удалите ссылку и повторите."};
constexpr cp1251::Text kNotAFile{
    u8"%1 — не обычный файл (папка, канал, сокет или устройство). Уберите его оттуда и повторите."};

constexpr cp1251::Text kReadOnlyFile{
    u8"Файл %1 помечен «только для чтения». Снимите эту отметку в свойствах файла и повторите."};

constexpr cp1251::Text kReadOnlyMedium{
    u8"Диск, на котором лежит %1, доступен только для чтения. Скопируйте игру на диск, "
    u8"на который можно писать, или подключите этот диск для записи и повторите."};

constexpr cp1251::Text kFolderUnlisted{
    u8"Содержимое папки, в которой лежит %1, нельзя просмотреть. Разрешите чтение этой папки и повторите."};

// The views returned point into the constants above, which last as long as the program, so a
// caller may keep them.
std::string_view Template(FileErrorKind kind) {
  switch (kind) {
    case FileErrorKind::FileNotFound: return kFileNotFound;
    case FileErrorKind::BadPath: return kBadPath;
    case FileErrorKind::TooManyOpenFiles: return kTooManyOpenFiles;
    case FileErrorKind::AccessDenied: return kAccessDenied;
    case FileErrorKind::BadSeek: return kBadSeek;
    case FileErrorKind::HardIO: return kHardIO;
    case FileErrorKind::SharingViolation: return kSharingViolation;
    case FileErrorKind::LockViolation: return kLockViolation;
    case FileErrorKind::DiskFull: return kDiskFull;
    case FileErrorKind::EndOfFile: return kEndOfFile;
    case FileErrorKind::Link: return kLink;
    case FileErrorKind::NotAFile: return kNotAFile;
    case FileErrorKind::ReadOnlyFile: return kReadOnlyFile;
    case FileErrorKind::ReadOnlyMedium: return kReadOnlyMedium;
    case FileErrorKind::FolderUnlisted: return kFolderUnlisted;
    // There is no default label, so a compiler that checks switches over enums can report a kind
    // added without its text; such a kind would get the generic one.
    case FileErrorKind::Generic: break;
  }
  return kGeneric;
}

}  // namespace

std::u16string FileError::Message() const {
  std::u16string text = cp1251::ToUtf16(Template(kind_));
  size_t at = text.find(u"%1");
  // The 2 is the length of "%1". In kFileNotFound it stands at 5, so units 5 and 6 give way to the
  // path. The result is not searched again, so a path that itself contains "%1" stays as it is.
  text.replace(at, 2, full_path_);
  return text;
}
