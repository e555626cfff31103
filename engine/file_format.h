#pragma once
// Byte layout of a database file. docs/DATABASE_FORMAT.md has the prose
// description with a worked example.
//
// A file is a sequence of 32768-byte pages, numbered from 1. A page is an
// 18-byte header followed by 1310 cells of 25 bytes (18 + 1310 * 25 = 32768).

#include <cstdint>

namespace zlt::qdbfmt {

constexpr uint32_t kPageSize = 32768;
constexpr uint32_t kPageHeaderSize = 18;
constexpr uint32_t kCellSize = 25;
constexpr uint32_t kCellsPerPage = 1310;
constexpr uint32_t kMaxPages = 1048575;
constexpr uint32_t kMaxPayload = 2147483646u;

// Page header: [0..1] page number bits 0-15; [2] bits 4-7 page number bits
// 16-19, bits 0-3 transient marks (always 0 in copies); [3..17] reserved.
constexpr uint32_t kPageMarkMask = 0x0F;
// Mark of a page written ahead while the file grows and not yet taken into
// use; such pages at the end of a file are cut off when it is opened.
constexpr uint8_t kReserveMark = 0x01;

// Cell layout.
//   [0..3]  next cell of the chain (OID) or null
//   [4]     flags: bit 0 continuation, bit 6 compressed payload, bit 7 long length
//   [5]     element type
// first cell:   [6] class number, [7..8] length (short) or [7..10] length (long),
//               payload from 9 (16 bytes) or 11 (14 bytes)
// continuation: payload bytes [6..24] (19 bytes)
// free cell:    [6..9] next free cell (OID), [10..24] zero
constexpr uint32_t kOffNext = 0;
constexpr uint32_t kOffFlags = 4;
constexpr uint32_t kOffType = 5;
constexpr uint32_t kOffClass = 6;
constexpr uint32_t kOffLength = 7;
constexpr uint32_t kOffNextFree = 6;
constexpr uint32_t kShortPayloadOff = 9;
constexpr uint32_t kLongPayloadOff = 11;
constexpr uint32_t kShortFirstBytes = 16;
constexpr uint32_t kLongFirstBytes = 14;
constexpr uint32_t kContPayloadOff = 6;
constexpr uint32_t kContBytes = 19;
constexpr uint32_t kShortLengthLimit = 65536;  // payloads below use the short form

constexpr uint8_t kFlagContinuation = 0x01;
constexpr uint8_t kFlagCompressed = 0x40;
constexpr uint8_t kFlagLongLength = 0x80;

// Element types.
enum ElementType : uint8_t {
  kTypeFree = 1,
  kTypeDeleted = 2,
  kTypeChStr = 3,
  kTypeDate = 5,
  kTypeSMemo = 6,
  kTypeList = 7,
  kTypeListNode = 8,
  kTypeObject = 9,
  kTypeProject = 10,
  kTypeClassDef = 11,
  kTypeAttrDef = 12,
  kTypeVarDef = 13,
  kTypeRootEntry = 14,
  kTypeAMemo = 15,
  kTypeConstDef = 16,
  kTypeStatistics = 17,
  kTypeExpression = 18,
  kTypeExtObj = 19,
  kTypePlaceholder = 20,
  kTypeString = 21,
  kTypeBlob = 22,
  kTypeInteger = 24,
  kTypeDouble = 25,
  kTypeBoolean = 26,
  kTypeInt64 = 30,
  kTypeInvalid = 31,  // answered by element info for an invalid OID
};

// Header cell: page 1, slot 1. Laid out like a free cell and never handed out.
constexpr uint32_t kHdrStatistics = 0;   // OID of the statistics record
constexpr uint32_t kHdrFreeHead = 6;     // head of the free-cell list
constexpr uint32_t kHdrRootList = 10;    // root-name list (d_List of TGO)
constexpr uint32_t kHdrProject = 14;     // built-in project description
constexpr uint32_t kHdrFlags = 18;       // bit 7: texts enciphered with the access word
constexpr uint32_t kHdrSignature = 19;   // schema signature block (type 15)
constexpr uint32_t kHdrVersion = 23;     // format version byte
constexpr uint8_t kDbFlagEnciphered = 0x80;

// Statistics record (type 17): deleted-marker count, reserved OID (null),
// page count at the last save; three int32.
constexpr uint32_t kStatisticsSize = 12;

// Option bits of an open file.
constexpr uint32_t kOptSingleUser = 0x80000000u;
constexpr uint32_t kOptReadOnly = 0x40000000u;
constexpr uint32_t kOptSystemMode = 0x20000000u;
constexpr uint32_t kOptDeleteByMarking = 0x10000000u;
constexpr uint32_t kOptUndoFile = 0x08000000u;
constexpr uint32_t kOptCompress = 0x04000000u;
constexpr uint32_t kOptQuietErrors = 0x02000000u;
constexpr uint32_t kOptPreallocate = 0x01000000u;
constexpr uint32_t kOptPreallocPagesMask = 0x000FFFFFu;
constexpr uint32_t kDefaultOptions = kOptDeleteByMarking | kOptUndoFile;

constexpr uint32_t kCompressThreshold = 2047;  // payloads longer than this are compressed

}  // namespace zlt::qdbfmt
