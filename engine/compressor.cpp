#include "engine/compressor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/cp1251.h"
#include "base/le_bytes.h"
#include "engine/access_cipher.h"
#include "engine/d_list.h"
#include "engine/engine_hook.h"
#include "engine/file_format.h"
#include "engine/obj_marker.h"
#include "engine/oid_map.h"
#include "engine/qdb_kernel.h"
#include "engine/schema.h"
#include "engine/schema_view.h"

namespace zlt {

using namespace qdbfmt;

namespace {

// A placeholder is a source OID with bit 31 set. Bit 31 of an OID is bit 19
// of its page number, so no OID of a file below 2^19 pages has it: the two
// can only be told apart in files below that size.
constexpr Oid kPlaceholderBit = 0x80000000u;
constexpr uint32_t kPlaceholderPageLimit = 1u << 19;

// Values of the copy marker (source cells).
constexpr uint8_t kInProgress = 1;
constexpr uint8_t kCopied = 2;
constexpr uint8_t kNodeSeen = 3;  // a list node already walked: a second walk is damage

// Values of the correction marker (target cells): walked, or a value (no
// OIDs inside) marked as it was copied, so that the walk passes it by
// without looking at it.
constexpr uint8_t kCorrected = 1;
constexpr uint8_t kValueCopy = 2;

// Lists and records nest by members; deeper nesting than this is no data
// any schema describes, and it would exhaust the stack.
constexpr int kMaxDepth = 1000;

// Stored list header and node (see engine/d_list.h).
constexpr size_t kListHeaderSize = 16;
constexpr size_t kNodeSize = 16;
constexpr size_t kHdrFirst = 0, kHdrLast = 4, kHdrCount = 12;
constexpr size_t kNodePrev = 0, kNodeElem = 4, kNodeNext = 8;

// d_AMemo kind of an expression type definition.
constexpr uint8_t kExpressionTypeKind = 6;

std::string Cp(std::string_view utf8) { return Utf8ToCp1251(utf8); }

enum class AttrKind { Inline, Member, List, Reference };

AttrKind KindOf(int code) {
  switch (code) {
    case kAttrRef: case kAttrInverseRef: case kAttrStructRef: return AttrKind::Reference;
    case kAttrList: return AttrKind::List;
    case kAttrLongText: case kAttrString: case kAttrTextArray: case kAttrArray: case kAttrChStr: case kAttrDate:
    case kAttrMemo: case kAttrStruct: case kAttrAMemo: case kAttrExpression:
      return AttrKind::Member;
    default: return AttrKind::Inline;
  }
}

[[noreturn]] void Damaged(const std::string& what) { throw TCompressException("Damaged database: " + what); }

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BackupName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return path + ".bak";
  return path.substr(0, dot) + ".bak";
}

bool SameFile(const struct stat& a, const std::string& other) {
  struct stat b;
  return ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A list header read from a database, checked against the file's size.
struct ListHeader {
  uint8_t bytes[kListHeaderSize] = {};
  Oid first() const { return GetU32(bytes + kHdrFirst); }
  Oid last() const { return GetU32(bytes + kHdrLast); }
  int32_t count() const { return GetI32(bytes + kHdrCount); }
};

ListHeader ReadListHeader(KernelBulkAccess& db, Oid list) {
  ListHeader h;
  if (db.Info(list).length < kListHeaderSize || !db.Read(list, kTypeList, 0, h.bytes, kListHeaderSize))
    Damaged("list " + OidText(list) + " unreadable");
  // Every node takes a cell of its own.
  uint64_t cells = db.PageCount() * kCellsPerPage;
  if (h.count() < 0 || uint64_t(h.count()) > cells || (h.first() == kNullOid) != (h.count() == 0) ||
      (h.last() == kNullOid) != (h.count() == 0))
    Damaged("list " + OidText(list) + " has a bad header");
  return h;
}

struct Node {
  Oid oid = kNullOid;
  uint8_t bytes[kNodeSize] = {};
  Oid elem() const { return GetU32(bytes + kNodeElem); }
  Oid next() const { return GetU32(bytes + kNodeNext); }
};

Node ReadNode(KernelBulkAccess& db, Oid list, Oid node) {
  Node n;
  n.oid = node;
  bool ok = node != kNullOid;
  if (ok) {
    KernelElementFacts facts = db.Info(node);
    ok = facts.type == kTypeListNode && facts.length >= kNodeSize &&
         db.Read(node, kTypeListNode, 0, n.bytes, kNodeSize);
  }
  if (!ok) Damaged("list " + OidText(list) + " has a broken chain at " + OidText(node));
  return n;
}

// Builds a list in the target node by node: the header first (its OID is
// needed before the elements are copied, a list may hold itself), the
// chain linked as it grows, the header's ends and count written at Finish.
class ListWriter {
 public:
  ListWriter(KernelBulkAccess& db, const ListHeader& typing) : db_(db) {
    std::copy(typing.bytes + 8, typing.bytes + 12, header_ + 8);
    oid_ = db_.Create(header_, kTypeList, 0, kListHeaderSize);
    if (oid_ == kNullOid) throw TCompressException("cannot create a list in the copy");
  }
  // Continues an existing list of the target.
  ListWriter(KernelBulkAccess& db, Oid list) : db_(db), oid_(list) {
    ListHeader h = ReadListHeader(db, list);
    std::copy(h.bytes, h.bytes + kListHeaderSize, header_);
    count_ = h.count();
    if (count_ > 0) {
      Node n = ReadNode(db, list, h.last());
      last_ = n.oid;
      std::copy(n.bytes, n.bytes + kNodeSize, last_bytes_);
    }
  }

  Oid oid() const { return oid_; }

  void Append(Oid elem, uint8_t mark) {
    uint8_t node[kNodeSize] = {};
    PutU32(node + kNodePrev, last_);
    PutU32(node + kNodeElem, elem);
    node[12] = mark;
    Oid fresh = db_.Create(node, kTypeListNode, 0, kNodeSize);
    if (fresh == kNullOid) throw TCompressException("cannot create a list node in the copy");
    if (last_ != kNullOid) {
      PutU32(last_bytes_ + kNodeNext, fresh);
      if (!db_.Rewrite(last_, kTypeListNode, 0, kNodeSize, last_bytes_))
        throw TCompressException("cannot link a list node in the copy");
    } else {
      PutU32(header_ + kHdrFirst, fresh);
    }
    last_ = fresh;
    std::copy(node, node + kNodeSize, last_bytes_);
    ++count_;
  }

  void Finish() {
    PutU32(header_ + kHdrLast, last_);
    PutI32(header_ + kHdrCount, count_);
    if (!db_.Rewrite(oid_, kTypeList, 0, kListHeaderSize, header_))
      throw TCompressException("cannot write a list header in the copy");
  }

 private:
  KernelBulkAccess& db_;
  Oid oid_ = kNullOid;
  uint8_t header_[kListHeaderSize] = {};
  Oid last_ = kNullOid;
  uint8_t last_bytes_[kNodeSize] = {};
  int32_t count_ = 0;
};

std::string ReadWhole(d_Database& db, Oid oid, int type, int cls) {
  std::string bytes(db.ElementSize(oid), '\0');
  if (!db.ReadElement(oid, bytes.data(), bytes.size(), cls, type)) Damaged("element " + OidText(oid) + " unreadable");
  return bytes;
}

// The whole payload into `out` (its storage reused).
void ReadWhole(KernelBulkAccess& db, Oid oid, int type, int cls, std::string& out) {
  if (!db.ReadPayload(oid, type, cls, out)) Damaged("element " + OidText(oid) + " unreadable");
}

// Keeps a nesting depth for one recursive call.
class DepthGuard {
 public:
  DepthGuard(int& depth, Oid where) : depth_(depth) {
    if (++depth_ > kMaxDepth) {
      --depth_;
      Damaged("elements nested too deeply at " + OidText(where));
    }
  }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

uint64_t StatvfsFreeSpace(const std::string& folder) {
  struct statvfs st;
  if (::statvfs(folder.c_str(), &st) != 0) return 0;
  return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
}

TqdbCompressor::TqdbCompressor(std::string path, std::string access_word)
    : path_(std::move(path)), word_(std::move(access_word)), free_space_(StatvfsFreeSpace) {}

TqdbCompressor::~TqdbCompressor() { Cleanup(); }

bool TqdbCompressor::Run(const StageCallback& stage, void* stage_data, const ProgressCallback& progress,
                         void* progress_data) {
  stage_ = &stage;
  stage_data_ = stage_data;
  progress_ = &progress;
  progress_data_ = progress_data;
  error_.clear();
  to_copy_ = copied_ = corrected_ = 0;
  last_progress_ = 0;
  depth_ = 0;
  external_refs_.clear();
  bool ok = false;
  try {
    Prepare();
    CheckFreeSpace();
    Stage("Создание пустой БД для копии");
    CreateTarget();
    CountItems();
    CheckCancel();
    Stage("Копирование проекта");
    CopyProject(*source_, *target_);
    dst_ = std::make_unique<KernelBulkAccess>(target_->db_handle(), target_->user_handle());
    fix_marks_ = std::make_unique<TqdbObjMarker>(uint32_t(dst_->PageCount()));
    Stage("Копирование объектов");
    CopyGraph();
    Stage("Коррекция ссылок");
    CorrectReferences();
    RebuildExternalList();
    // The last point at which a cancel leaves everything as it was; past it
    // the copy replaces the file, and the run reports that it did.
    CheckCancel();
    Stage("Закрытие базы данных");
    CloseDatabases();
    SwapFiles();
    Stage("");
    ok = true;
  } catch (const std::exception& e) {
    error_ = e.what();
    if (error_.empty()) error_ = "Compaction failed";
  } catch (...) {
    error_ = "Compaction failed";
  }
  if (!ok) Cleanup();
  stage_ = nullptr;
  progress_ = nullptr;
  return ok;
}

// ---------------------------------------------------------------- preparation

void TqdbCompressor::Prepare() {
  // The file must exist as a regular file we may write, and nobody may hold
  // it: the kernel locks every open database with flock.
  // Each refusal carries its reason after the message, so that "wrong
  // path" never stands for a file that is only read-only or in use.
  {
    auto refuse = [](const std::string& why) {
      throw TCompressException(Cp("Неправильный путь к БД") + ": " + why);
    };
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) refuse(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) refuse("a directory, not a database file");
    if (!S_ISREG(st.st_mode)) refuse("not a regular file");
    if (!(st.st_mode & S_IWUSR)) refuse("the file is read-only");
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) refuse(std::strerror(errno));
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    const int lock_error = errno;
    ::close(fd);
    if (locked)
      refuse(lock_error == EWOULDBLOCK ? "in use by another process (the file is locked)" : std::strerror(lock_error));
    // The backup replaces what has its name: the source must not be that file.
    if (SameFile(st, BackupName(path_))) refuse("the file is its own backup");
  }

  source_ = std::make_unique<TSysQDBase>();
  source_->SetAccessWord(word_);
  try {
    source_->Open(path_);
  } catch (const std::exception& e) {
    source_.reset();
    throw TCompressException(Cp("Ошибка открытия БД: ") + e.what());
  }

  if (KernelGetProject(source_->db_handle(), source_->user_handle()) == kNullOid) {
    source_->CloseFile(false);
    source_.reset();
    throw TCompressException(Cp("Отсутствует встроенное описание проекта"));
  }
  bool valid = true;
  try {
    layouts_ = ClassLayoutTable(source_->Project());
  } catch (const std::exception&) {
    valid = false;
  }
  for (const ClassLayout& cls : layouts_)
    for (const ClassLayout::Field& f : cls.fields)
      if (AttributeWidth(f.code, f.length) == 0) {
        GetEngineHook().ShowMessage(path_, Cp("Недопустимый тип поля"), EngineMessageKind::Error);
        valid = false;
      }
  if (!valid) {
    source_->CloseFile(false);
    source_.reset();
    layouts_.clear();
    throw TCompressException(Cp("Неправильное описание проекта"));
  }
  BuildClassOids();

  uint64_t pages = source_->PageCount();
  if (pages >= kPlaceholderPageLimit)
    throw TCompressException("The database is too large to be compacted (" + std::to_string(pages) + " pages)");
  source_pages_ = uint32_t(pages);
  map_ = std::make_unique<TIdxSpaceRef>(source_pages_);
  copy_marks_ = std::make_unique<TqdbObjMarker>(source_pages_);
}

void TqdbCompressor::CheckFreeSpace() {
  uint64_t needed = uint64_t(source_pages_) * kPageSize;
  uint64_t free = free_space_ ? free_space_(FolderOf(path_)) : StatvfsFreeSpace(FolderOf(path_));
  if (free < needed) throw TCompressException(Cp("Недостаточно места на жестком диске"));
}

void TqdbCompressor::CreateTarget() {
  const int sdb = source_->db_handle(), suser = source_->user_handle();
  enciphered_ = source_->StringsEnciphered();
  cipher_word_ = source_->AccessWord();
  std::string word = enciphered_ ? cipher_word_ : std::string();
  // The copy is written in a folder of its own beside the source, made and
  // taken in one step: creating the copy removes whatever has its name, and
  // there nothing but this run can have it.
  std::string folder = path_ + ".compact-XXXXXX";
  if (!::mkdtemp(folder.data())) throw TCompressException("Cannot create " + folder);
  scratch_folder_ = folder;
  target_path_ = scratch_folder_ + "/" + FileName(path_);
  // The empty copy need not reach the disk now: the finished copy is saved
  // durably before the files are swapped, and a copy left by a crash is
  // replaced by the next run.
  if (!d_Database::CreateDatabaseFile(target_path_, uint8_t(KernelGetVersion(sdb, suser)), 1, word,
                                      /*durable=*/false))
    throw TCompressException("Cannot create " + target_path_);
  // Preallocated at open to the source's size, so that the copy does not
  // grow the file page by page.
  KernelSetOptions(-1, 0, kOptPreallocate | (source_pages_ & kOptPreallocPagesMask), true);
  target_ = std::make_unique<TSysQDBase>();
  if (!target_->OpenFile(target_path_, word_)) throw TCompressException("Cannot open " + target_path_);
  const int tdb = target_->db_handle(), tuser = target_->user_handle();
  // No undo images while copying: the source is only read, and a failure
  // deletes the copy instead of rolling it back.
  KernelSetOptions(sdb, suser, kOptUndoFile, false);
  KernelSetOptions(tdb, tuser, kOptUndoFile, false);

  if (Oid sig = KernelGetSignature(sdb, suser); sig != kNullOid) {
    if (source_->ElementType(sig) != kTypeAMemo) Damaged("the signature block " + OidText(sig) + " is no memo");
    std::string bytes = ReadWhole(*source_, sig, kTypeAMemo, 0);
    Oid copy = target_->CreateElement(bytes.data(), bytes.size(), 0, kTypeAMemo);
    if (copy == kNullOid) throw TCompressException("Cannot copy the signature block");
    KernelSetSignature(tdb, tuser, copy);
  }
  // From here on the run reads the source alone; the copy is held once its
  // description is written (which rebuilds its class relations through
  // ordinary calls).
  src_ = std::make_unique<KernelBulkAccess>(sdb, suser);
}

void TqdbCompressor::CountItems() {
  for (const auto& [name, oid] : source_->Roots()) {
    ++to_copy_;
    if (oid != kNullOid && src_->Info(oid).type == kTypeList) to_copy_ += uint64_t(ReadListHeader(*src_, oid).count());
  }
}

void TqdbCompressor::BuildClassOids() {
  class_oids_.clear();
  for (const ClassLayout& layout : layouts_) {
    ClassOids c;
    for (const ClassLayout::Field& f : layout.fields) {
      AttrKind kind = KindOf(f.code);
      if (kind == AttrKind::Inline) continue;
      if (f.offset < 1) {
        c.outside = true;
        continue;
      }
      c.fields.push_back(OidField{uint32_t(f.offset - 1), uint8_t(kind)});
      c.needed = std::max(c.needed, size_t(f.offset - 1) + 4);
    }
    class_oids_.push_back(std::move(c));
  }
}

// ---------------------------------------------------------------- copy phase

void TqdbCompressor::CopyGraph() {
  const std::vector<TqdbVar>& vars = source_->Project().variables();
  for (const auto& [name, oid] : source_->Roots()) {
    Oid copy = kNullOid;
    if (oid != kNullOid && src_->Info(oid).type == kTypeList)
      copy = CopyList(oid, true);
    else
      copy = CopyElement(oid);
    // The root is written under the name of the variable that stores it.
    // A root that no variable describes keeps its own name: without one
    // the application could never find it again.
    std::string new_name = name;
    if (name != "__EXOL")
      for (const TqdbVar& v : vars)
        if (v.root_name == name) {
          new_name = v.name;
          break;
        }
    if (!target_->AddRoot(new_name, copy)) throw TCompressException("Cannot add the root " + new_name);
    CountCopied();
    CheckCancel();
  }
}

Oid TqdbCompressor::CopyElement(Oid source) {
  if (source == kNullOid || !map_->Covers(source)) return kNullOid;
  switch (copy_marks_->Get(source)) {
    case kCopied:
      return map_->Find(source);
    case kInProgress:
      // A list records its copy's OID before its elements; a record gets
      // its OID only once its members are copied.
      if (Oid mapped = map_->Find(source)) return mapped;
      return source | kPlaceholderBit;
    case kNodeSeen:
      return kNullOid;
    default:
      break;
  }
  KernelElementFacts facts = src_->Info(source);
  int type = facts.type;
  switch (type) {
    case kTypeList:
      return CopyList(source, false);
    case kTypeObject:
      return CopyRecord(source, facts.cls);
    case kTypeExtObj:
      return CopyExternal(source);
    case kTypeChStr:
    case kTypeDate:
    case kTypeSMemo:
    case kTypeAMemo:
    case kTypeString:
    case kTypeBlob:
    case kTypeInteger:
    case kTypeDouble:
    case kTypeBoolean:
    case kTypeInt64:
      return CopyValue(source, type);
    case kTypeExpression:
      throw TCompressException("Stored expressions cannot be copied: " + OidText(source));
    default:
      // Deleted markers, free cells, continuation cells, list nodes, schema
      // records and placeholders of unfinished transactions are no objects.
      return kNullOid;
  }
}

Oid TqdbCompressor::CopyValue(Oid source, int type) {
  std::string& bytes = value_buffer_;
  ReadWhole(*src_, source, type, 0, bytes);
  // Texts are copied as stored: both files have the same access word and
  // the same cipher flag, so the stored form is the same.
  if (type == kTypeAMemo && !bytes.empty()) {
    // The kind byte ends the payload, enciphered with the rest.
    uint8_t kind = uint8_t(bytes.back());
    if (enciphered_) {
      plain_buffer_.assign(bytes);
      BlockCipher(reinterpret_cast<uint8_t*>(plain_buffer_.data()), plain_buffer_.size(), cipher_word_);
      kind = uint8_t(plain_buffer_.back());
    }
    if (kind == kExpressionTypeKind)
      throw TCompressException("Expression type definitions cannot be copied: " + OidText(source));
  }
  Oid copy = dst_->Create(bytes.data(), type, 0, bytes.size());
  if (copy == kNullOid) throw TCompressException("Cannot copy " + OidText(source));
  map_->Set(source, copy);
  copy_marks_->Set(source, kCopied);
  MarkValueCopy(copy);
  return copy;
}

Oid TqdbCompressor::CopyExternal(Oid source) {
  // Flags, the OID in the other database and the reference text, byte for
  // byte: the OID names an object of the other file, so it is not mapped.
  std::string& bytes = value_buffer_;
  ReadWhole(*src_, source, kTypeExtObj, 0, bytes);
  Oid copy = dst_->Create(bytes.data(), kTypeExtObj, 0, bytes.size());
  if (copy == kNullOid) throw TCompressException("Cannot copy " + OidText(source));
  map_->Set(source, copy);
  copy_marks_->Set(source, kCopied);
  MarkValueCopy(copy);
  external_refs_.push_back(copy);
  return copy;
}

Oid TqdbCompressor::CopyList(Oid source, bool root_list) {
  if (Oid mapped = map_->Find(source)) return mapped;
  DepthGuard depth(depth_, source);
  Pump();
  ListHeader header = ReadListHeader(*src_, source);
  ListWriter out(*dst_, header);
  map_->Set(source, out.oid());
  copy_marks_->Set(source, kInProgress);
  Oid node_oid = header.first();
  for (int32_t i = 0; i < header.count(); ++i) {
    // A node belongs to one list once: the count bounds the walk, the
    // marker catches a chain that runs into a node seen before.
    if (copy_marks_->Get(node_oid) == kNodeSeen) Damaged("list " + OidText(source) + " runs through a node twice");
    Node node = ReadNode(*src_, source, node_oid);
    copy_marks_->Set(node_oid, kNodeSeen);
    // A nested list is copied as a list, anything else as an object; what
    // is no stored object any more is appended as null.
    out.Append(CopyElement(node.elem()), node.bytes[12]);
    if (root_list) {
      CountCopied();
      CheckCancel();
    }
    node_oid = node.next();
  }
  if (node_oid != kNullOid) Damaged("list " + OidText(source) + " goes on past its count");
  out.Finish();
  copy_marks_->Set(source, kCopied);
  return out.oid();
}

Oid TqdbCompressor::CopyRecord(Oid source, int cls) {
  DepthGuard depth(depth_, source);
  Pump();
  const ClassOids& layout = OidsOf(cls, source);
  // This level's buffer: the members copied below use deeper ones.
  if (record_buffers_.size() < size_t(depth_)) record_buffers_.resize(size_t(depth_));
  std::string& rec = record_buffers_[size_t(depth_) - 1];
  ReadWhole(*src_, source, kTypeObject, cls, rec);
  copy_marks_->Set(source, kInProgress);
  auto* bytes = reinterpret_cast<uint8_t*>(rec.data());
  CheckOidFields(cls, rec.size(), source);
  for (const OidField& f : layout.fields) {
    AttrKind kind = AttrKind(f.kind);
    if (kind != AttrKind::Member && kind != AttrKind::List) continue;
    // References stay source OIDs until the correction phase; inline
    // values stay as copied.
    Oid member = GetU32(bytes + f.at);
    if (member != kNullOid) PutU32(bytes + f.at, CopyElement(member));
  }
  Oid copy = dst_->Create(rec.data(), kTypeObject, cls, rec.size());
  if (copy == kNullOid) throw TCompressException("Cannot copy " + OidText(source));
  map_->Set(source, copy);
  copy_marks_->Set(source, kCopied);
  return copy;
}

const TqdbCompressor::ClassOids& TqdbCompressor::OidsOf(int cls, Oid where) const {
  if (cls < 1 || size_t(cls) > class_oids_.size())
    Damaged("object " + OidText(where) + " has the unknown class " + std::to_string(cls));
  return class_oids_[size_t(cls) - 1];
}

void TqdbCompressor::CheckOidFields(int cls, size_t size, Oid where) const {
  // Every OID-holding attribute of the class must lie inside the record.
  const ClassOids& layout = OidsOf(cls, where);
  if (layout.outside || size < layout.needed)
    Damaged("object " + OidText(where) + " is shorter than its class " + layouts_[size_t(cls) - 1].name);
}

// ---------------------------------------------------------------- correction phase

void TqdbCompressor::MarkValueCopy(Oid copy) {
  // The marker follows the copy as it grows; the page limit of the
  // correction is checked when it starts.
  if (!fix_marks_->Covers(copy)) fix_marks_->Grow(uint32_t(dst_->PageCount()));
  fix_marks_->Set(copy, kValueCopy);
}

void TqdbCompressor::CorrectReferences() {
  GrowCorrectionMarker();
  for (const auto& [name, oid] : target_->Roots()) {
    CorrectRoot(oid);
    CountCorrected();
    CheckCancel();
  }
}

void TqdbCompressor::CorrectRoot(Oid target) {
  if (target != kNullOid && dst_->Info(target).type == kTypeList && !fix_marks_->Get(target))
    CorrectList(target, nullptr);
  else
    Drain(target);
}

void TqdbCompressor::GrowCorrectionMarker() {
  // Placeholders are told from OIDs by bit 31, which only files of 2^19
  // pages and more use.
  uint64_t pages = dst_->PageCount();
  if (pages >= kPlaceholderPageLimit)
    throw TCompressException("The copy grew too large (" + std::to_string(pages) + " pages)");
  fix_marks_->Grow(uint32_t(pages));
}

void TqdbCompressor::MarkCorrected(Oid target) {
  if (!fix_marks_->Covers(target)) GrowCorrectionMarker();
  fix_marks_->Set(target, kCorrected);
}

void TqdbCompressor::Drain(Oid start) {
  // An explicit stack: references may chain objects far deeper than the
  // call stack could follow.
  std::vector<Oid> pending{start};
  while (!pending.empty()) {
    Oid t = pending.back();
    pending.pop_back();
    // Walked already, or a value: nothing inside to correct.
    if (t == kNullOid || fix_marks_->Get(t)) continue;
    KernelElementFacts facts = dst_->Info(t);
    switch (facts.type) {
      case kTypeList:
        CorrectList(t, &pending);
        break;
      case kTypeObject:
        CorrectRecord(t, facts.cls, pending);
        break;
      default:
        break;  // values hold no OIDs
    }
  }
}

Oid TqdbCompressor::MapPlaceholder(Oid value) const {
  if (!(value & kPlaceholderBit)) return value;
  Oid mapped = map_->Find(value & ~kPlaceholderBit);
  if (mapped == kNullOid)
    throw TCompressException("No copy for the placeholder of " + OidText(value & ~kPlaceholderBit));
  return mapped;
}

void TqdbCompressor::CorrectList(Oid target, std::vector<Oid>* pending) {
  // pending: where the elements go to be visited; none for a root list,
  // whose elements are visited one after the other and counted.
  MarkCorrected(target);
  ListHeader header = ReadListHeader(*dst_, target);
  Oid node_oid = header.first();
  for (int32_t i = 0; i < header.count(); ++i) {
    Node node = ReadNode(*dst_, target, node_oid);
    Oid elem = node.elem();
    Oid fixed = MapPlaceholder(elem);
    if (fixed != elem) {
      PutU32(node.bytes + kNodeElem, fixed);
      if (!dst_->Rewrite(node_oid, kTypeListNode, 0, kNodeSize, node.bytes))
        throw TCompressException("Cannot rewrite " + OidText(node_oid));
    }
    if (pending) {
      pending->push_back(fixed);
    } else {
      Drain(fixed);
      CountCorrected();
      CheckCancel();
    }
    node_oid = node.next();
  }
}

void TqdbCompressor::CorrectRecord(Oid target, int cls, std::vector<Oid>& pending) {
  MarkCorrected(target);
  const ClassOids& layout = OidsOf(cls, target);
  // Copies made below (a reference to an element the copy phase did not
  // reach) use the copy phase's buffers, never this one.
  std::string& rec = fix_buffer_;
  ReadWhole(*dst_, target, kTypeObject, cls, rec);
  auto* bytes = reinterpret_cast<uint8_t*>(rec.data());
  CheckOidFields(cls, rec.size(), target);
  bool changed = false;
  for (const OidField& f : layout.fields) {
    Oid value = GetU32(bytes + f.at);
    Oid fixed = AttrKind(f.kind) == AttrKind::Reference ? MapReference(value) : MapPlaceholder(value);
    if (fixed != value) {
      PutU32(bytes + f.at, fixed);
      changed = true;
    }
    if (fixed != kNullOid) pending.push_back(fixed);
    CheckCancel();
  }
  if (changed && !dst_->Rewrite(target, kTypeObject, cls, rec.size(), rec.data()))
    throw TCompressException("Cannot rewrite " + OidText(target));
}

Oid TqdbCompressor::MapReference(Oid source) {
  if (source == kNullOid) return kNullOid;
  if (Oid mapped = map_->Find(source)) return mapped;
  // Not reached by the copy phase: copied now (and visited by the caller);
  // nothing is copied for what is no stored object, so the reference
  // becomes null.
  return CopyElement(source);
}

// ---------------------------------------------------------------- "__EXOL", closing

void TqdbCompressor::RebuildExternalList() {
  if (external_refs_.empty()) return;
  Oid list = target_->LookupRoot("__EXOL");
  if (list == kNullOid || target_->ElementType(list) != kTypeList) {
    list = ListWriter(*dst_, ListHeader{}).oid();  // an untyped, empty list
    if (!target_->AddRoot("__EXOL", list)) throw TCompressException("Cannot add the root __EXOL");
  }
  std::vector<Oid> present = ListElementOids(*target_, list);
  std::sort(present.begin(), present.end());
  ListWriter out(*dst_, list);
  bool added = false;
  for (Oid ref : external_refs_) {
    if (std::binary_search(present.begin(), present.end(), ref)) continue;
    out.Append(ref, 0);
    present.insert(std::upper_bound(present.begin(), present.end(), ref), ref);
    added = true;
  }
  if (added) out.Finish();
}

void TqdbCompressor::CloseDatabases() {
  // The copy's save flushes every page written: without this process's
  // page-table entries, the flush need not write-protect them one by one.
  dst_->ReleaseMappedPages();
  src_.reset();
  dst_.reset();
  KernelSetOptions(source_->db_handle(), source_->user_handle(), kOptUndoFile, true);
  source_->CloseFile(true);
  source_.reset();
  layouts_.clear();
  KernelSetOptions(target_->db_handle(), target_->user_handle(), kOptUndoFile, true);
  target_->Close();
  target_.reset();
}

void TqdbCompressor::SwapFiles() {
  // At every moment the file's name holds a whole database, the old one or
  // the copy: the old file first gets the backup's name as a second name
  // (rename() replacing an older backup in one step), then the copy
  // replaces the file in one step.
  const std::string backup = BackupName(path_);
  const std::string kept = KeptOldName();
  KeepOldFile(kept);
  if (::rename(kept.c_str(), backup.c_str()) != 0)
    throw TCompressException("Cannot rename " + kept + " to " + backup + ": " + std::strerror(errno));
  if (swap_hook_) swap_hook_("backup kept");
  if (::rename(target_path_.c_str(), path_.c_str()) != 0)
    throw TCompressException("Cannot rename " + target_path_ + " to " + path_ + ": " + std::strerror(errno));
  // The new names reach the disk before the run reports success.
  if (int dir = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  if (swap_hook_) swap_hook_("copy in place");
  RemoveScratchFolder();
}

std::string TqdbCompressor::KeptOldName() const { return scratch_folder_ + "/" + FileName(BackupName(path_)); }

void TqdbCompressor::KeepOldFile(const std::string& kept) const {
  if (::link(path_.c_str(), kept.c_str()) == 0) return;
  // File systems without hard links get a copy, made durable before it
  // replaces the backup.
  const int link_err = errno;
  if (link_err != EPERM && link_err != EOPNOTSUPP && link_err != ENOTSUP && link_err != EMLINK && link_err != ENOSYS)
    throw TCompressException("Cannot link " + path_ + " to " + kept + ": " + std::strerror(link_err));
  const int in = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw TCompressException("Cannot open " + path_ + ": " + std::strerror(errno));
  struct stat st;
  const int out = ::fstat(in, &st) == 0
                      ? ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777)
                      : -1;
  bool ok = out >= 0;
  std::vector<char> buffer(1 << 20);
  while (ok) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      done += w > 0 ? w : 0;
    }
  }
  int err = errno;
  if (out >= 0) {
    if (ok && ::fsync(out) != 0) ok = false, err = errno;
    if (::close(out) != 0 && ok) ok = false, err = errno;
  }
  ::close(in);
  if (!ok) throw TCompressException("Cannot copy " + path_ + " to " + kept + ": " + std::strerror(err));
}

void TqdbCompressor::RemoveScratchFolder() {
  if (scratch_folder_.empty()) return;
  // The folder is this run's alone: whatever of the run is still in it goes.
  ::unlink(target_path_.c_str());
  ::unlink((target_path_ + ".und").c_str());
  ::unlink(KeptOldName().c_str());
  ::rmdir(scratch_folder_.c_str());
  scratch_folder_.clear();
  target_path_.clear();
}

void TqdbCompressor::Cleanup() {
  src_.reset();
  dst_.reset();
  if (source_) {
    try {
      if (source_->IsOpen()) source_->CloseFile(true);
    } catch (...) {
      // The source was only read: nothing of it is lost.
    }
    source_.reset();
  }
  if (target_) {
    try {
      if (target_->IsOpen()) target_->CloseFile(false);
    } catch (...) {
    }
    target_.reset();
  }
  RemoveScratchFolder();
  layouts_.clear();
  class_oids_.clear();
  map_.reset();
  copy_marks_.reset();
  fix_marks_.reset();
  record_buffers_.clear();
  value_buffer_.clear();
  value_buffer_.shrink_to_fit();
  plain_buffer_.clear();
  plain_buffer_.shrink_to_fit();
  fix_buffer_.clear();
  fix_buffer_.shrink_to_fit();
}

// ---------------------------------------------------------------- progress

template <typename Fn>
void TqdbCompressor::Outside(Fn&& fn) {
  // A callback may wait for another thread that uses one of the files.
  // When it throws, the run ends and Cleanup drops the unlocked objects.
  if (src_) src_->Unlock();
  if (dst_) dst_->Unlock();
  fn();
  if (src_) src_->Lock();
  if (dst_) dst_->Lock();
}

void TqdbCompressor::Stage(const char* utf8_text) {
  if (stage_ && *stage_) Outside([&] { (*stage_)(Cp(utf8_text), stage_data_); });
}

void TqdbCompressor::CountCopied() {
  ++copied_;
  if (to_copy_) Report(std::min(1.0, double(copied_) / double(to_copy_)) * 0.7);
}

void TqdbCompressor::CountCorrected() {
  ++corrected_;
  if (to_copy_) Report(0.7 + std::min(1.0, double(corrected_) / double(to_copy_)) * 0.3);
}

void TqdbCompressor::Report(double value) {
  if (value < last_progress_ + 0.01) return;
  last_progress_ = value;
  if (progress_ && *progress_) Outside([&] { (*progress_)(value, progress_data_); });
}

void TqdbCompressor::CheckCancel() {
  if (cancel_) throw TCompressException(Cp("Сжатие прервано"));
}

void TqdbCompressor::Pump() {
  if (pump_) Outside(pump_);
}

}  // namespace zlt
