#pragma once
// Rows handed from a reader straight to a writer, top row first, for conversions that need no
// whole image: only one row is ever held, so a page costs neither its memory nor the first
// touch of its pages. Rows are width colour triples, in the bitmap's blue-green-red order or,
// when the file read and the file written both store red-green-blue, in that order, so that
// neither side reorders bytes the other would reorder back.
//
// A source is made once the header is in the parameter record; a sink is made from the record
// a writer would see. Either is refused (null) when the file or the parameters need the whole
// image after all, and the caller then loads and saves as usual.

#include <cstdint>

enum class TRowOrder : uint8_t { Bgr, Rgb };

class TRowSource {
public:
    virtual ~TRowSource() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Red-green-blue rows are offered when the file stores them so.
    virtual bool ProducesRgb() const = 0;
    // Once, before the first row.
    virtual void Start(TRowOrder order) = 0;
    // The next count rows into count × width × 3 bytes, one row after the other; false when
    // the file is damaged beyond what the whole-image reader accepts.
    virtual bool ReadRows(uint8_t* rows, int32_t count) = 0;
};

class TRowSink {
public:
    virtual ~TRowSink() = default;
    virtual bool AcceptsRgb() const = 0;
    // Once, before the first row.
    virtual void Start(TRowOrder order) = 0;
    // False when the row could not be written.
    virtual bool WriteRow(const uint8_t* row) = 0;
    // After the last row: closes the file's structure; false when that failed.
    virtual bool Finish() = 0;
};
