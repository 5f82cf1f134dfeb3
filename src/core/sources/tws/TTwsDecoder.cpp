/*
 * Parses one message at a time: Decode reads the message id and dispatches to one reader for each
 * of six kinds, while other ids are accepted unread. Each reader pulls its fields in order from a
 * FieldReader; tick and error readers check every field before calling ITwsEvents, so a short
 * message of those kinds raises no event. Layouts that changed across server versions are chosen
 * by the version field in the message or by the server version set after the handshake.
 * lastMsgId_, nextValidId_ and error_ persist between calls for the client to query.
 */
#include "sources/tws/TTwsDecoder.h"

#include "sources/tws/TwsProtocol.h"

namespace qv::tws {

namespace {
// A history reply larger than this many bars is a broken count, not data.
constexpr long long MaxBarsPerMessage = 1000000;
}  // namespace

TTwsDecoder::Status TTwsDecoder::Fail(const char* what) {
  // The id is prefixed so the trace shows which kind of message broke.
  error_ = "message " + std::to_string(lastMsgId_) + ": " + what;
  return Status::Malformed;
}

TTwsDecoder::Status TTwsDecoder::Decode(std::string_view payload) {
  FieldReader r(payload);
  // Reset first, so a payload with an unreadable id leaves LastMsgId at 0 and the client cannot
  // match the previous message's id.
  lastMsgId_ = 0;
  auto id = r.Int32();
  if (!id) {
    error_ = "unreadable message id";
    return Status::Malformed;
  }
  lastMsgId_ = *id;
  switch (lastMsgId_) {
    case InTickPrice: return TickPrice(r);
    case InTickSize: return TickSize(r);
    case InTickString: return TickString(r);
    case InErrMsg: return Error(r);
    case InNextValidId: return NextId(r);
    case InHistoricalData: return HistoricalData(r);
    // An unread message still leaves the stream in step, because the client has already cut its
    // frame by length.
    default: return Status::Ok;  // messages the adapter does not read
  }
}

TTwsDecoder::Status TTwsDecoder::TickPrice(FieldReader& r) {
  auto version = r.Int32();
  auto dataId = r.Int32();
  auto type = r.Int32();
  auto price = r.Double();
  if (!version || !dataId || !type || !price) return Fail("missing tick price fields");
  int attrib = 0;
  // From version 2 a size follows the price; it must be present but is discarded.
  if (*version >= 2 && !r.Double()) return Fail("missing tick price size");
  if (*version >= 3) {
    auto mask = r.Int32();
    if (!mask) return Fail("missing tick price attributes");
    // The attribute mask exists only from version 3; earlier versions report 0.
    attrib = *mask;
  }
  events_->OnTickPrice(*dataId, *type, *price, attrib);
  return Status::Ok;
}

TTwsDecoder::Status TTwsDecoder::TickSize(FieldReader& r) {
  auto version = r.Int32();
  auto dataId = r.Int32();
  auto type = r.Int32();
  auto size = r.Double();
  if (!version || !dataId || !type || !size) return Fail("missing tick size fields");
  events_->OnTickSize(*dataId, *type, *size);
  return Status::Ok;
}

TTwsDecoder::Status TTwsDecoder::TickString(FieldReader& r) {
  auto version = r.Int32();
  auto dataId = r.Int32();
  auto type = r.Int32();
  auto value = r.Text();
  if (!version || !dataId || !type || !value) return Fail("missing tick string fields");
  events_->OnTickString(*dataId, *type, *value);
  return Status::Ok;
}

TTwsDecoder::Status TTwsDecoder::Error(FieldReader& r) {
  auto version = r.Int32();
  if (!version) return Fail("missing error version");
  // Version 1 errors carry only a text; they are reported with id -1 and code 0.
  if (*version < 2) {
    auto text = r.Text();
    if (!text) return Fail("missing error text");
    events_->OnError(-1, 0, std::string(*text));
    return Status::Ok;
  }
  auto id = r.Int32();
  auto code = r.Int32();
  auto text = r.Text();
  if (!id || !code || !text) return Fail("missing error fields");
  events_->OnError(*id, *code, std::string(*text));
  return Status::Ok;
}

TTwsDecoder::Status TTwsDecoder::NextId(FieldReader& r) {
  auto version = r.Int32();
  // Read with Int, not Int32, so the id keeps the full long long range.
  auto id = r.Int();
  if (!version || !id) return Fail("missing next valid id");
  nextValidId_ = *id;
  return Status::Ok;
}

TTwsDecoder::Status TTwsDecoder::HistoricalData(FieldReader& r) {
  int version = 0;
  // From VersionNoHistVersionField on there is no version field, the end date and per-bar count
  // are always sent, and the gap flag is never sent.
  const bool legacy = serverVersion_ < VersionNoHistVersionField;
  if (legacy) {
    auto v = r.Int32();
    if (!v) return Fail("missing history version");
    version = *v;
  }
  auto reqId = r.Int32();
  auto start = r.Text();
  if (!reqId || !start) return Fail("missing history header");
  std::string_view end;
  if (!legacy || version >= 2) {
    auto e = r.Text();
    if (!e) return Fail("missing history end");
    end = *e;
  }
  auto count = r.Int();
  // The count is bounded before the loop, so the int cast below cannot overflow and a negative or
  // huge count cannot drive the loop over garbage.
  if (!count || *count < 0 || *count > MaxBarsPerMessage) return Fail("bad history bar count");
  const int id = *reqId;
  const int n = static_cast<int>(*count);
  // Start A and end B give "finished-A-B"; when the end is absent (legacy version 1) it is
  // "finished-A-".
  const std::string finished = "finished-" + std::string(*start) + "-" + std::string(end);
  for (int k = 0; k < n; ++k) {
    auto date = r.Text();
    auto open = r.Double();
    auto high = r.Double();
    auto low = r.Double();
    auto close = r.Double();
    auto volume = r.Double();
    auto wap = r.Double();
    if (!date || !open || !high || !low || !close || !volume || !wap) return Fail("missing bar fields");
    // bar_ is reused for every bar, so the fields some versions omit are reset each time.
    bar_.HasGaps = false;
    if (legacy) {
      auto gaps = r.Text();
      if (!gaps) return Fail("missing bar gap flag");
      bar_.HasGaps = (*gaps == "true" || *gaps == "1");
    }
    bar_.BarCount = 0;
    if (!legacy || version >= 3) {
      auto bc = r.Int32();
      if (!bc) return Fail("missing bar count");
      bar_.BarCount = *bc;
    }
    bar_.Date.assign(date->data(), date->size());
    bar_.Open = *open;
    bar_.High = *high;
    bar_.Low = *low;
    bar_.Close = *close;
    bar_.Volume = *volume;
    bar_.WAP = *wap;
    // item runs from 1 to n; the closing call below uses n + 1 with an otherwise empty bar.
    events_->OnHistoricalData(id, k + 1, n, bar_);
  }
  TIABHistoricalChartData done;
  done.Date = finished;
  events_->OnHistoricalData(id, n + 1, n, done);
  return Status::Ok;
}

bool TTwsDecoder::DecodeServerVersion(std::string_view payload, int& version, std::string& connTime) {
  FieldReader r(payload);
  // Both the version and the connection time must be present, or the handshake reply is refused.
  auto v = r.Int32();
  auto t = r.Text();
  if (!v || !t) return false;
  version = *v;
  connTime.assign(t->data(), t->size());
  return true;
}

}  // namespace qv::tws
