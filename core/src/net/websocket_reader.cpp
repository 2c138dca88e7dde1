#include "net/websocket_reader.hpp"

#include <utility>

#include "memory/huge_pages.hpp"
#include "text/utf8.hpp"

namespace quorvane {

ServerRead ServerFrameReader::invalid(std::string problem) {
  if (!problem_) {
    problem_ = std::move(problem);
  }
  return {ServerRead::Kind::Invalid, {}, *problem_};
}

ServerRead ServerFrameReader::next() {
  while (!problem_) {
    FrameDecode decode = decode_server_frame(std::string_view(received_).substr(start_),
                                             max_frame_payload_, PayloadCopy::Leave);
    if (decode.status == FrameDecodeStatus::NeedMore) {
      drop_taken();
      // A snapshot frame may be megabytes: room for all of it at once, not
      // by doubling.
      received_.reserve(decode.needed);
      return {};
    }
    if (decode.status == FrameDecodeStatus::Invalid) {
      return invalid(std::move(decode.problem));
    }
    Frame& frame = decode.frame;
    frame.payload = take_payload(decode.header, decode.consumed);
    if (is_control(frame.opcode)) {
      if (frame.opcode == Opcode::Close && frame.payload.size() == 1) {
        return invalid("malformed close frame");
      }
      return {ServerRead::Kind::Control, std::move(frame), {}};
    }
    if (auto message = join(std::move(frame))) {
      if (message->opcode == Opcode::Text && !is_valid_utf8(message->payload)) {
        return invalid("text message is not valid UTF-8");
      }
      return {ServerRead::Kind::Message, std::move(*message), {}};
    }
  }
  return invalid(*problem_);
}

void ServerFrameReader::append(std::string_view bytes) {
  // Taken frames are dropped once they are half the buffer, so each byte
  // moves at most once however many small frames a large message comes in.
  if (start_ > 0 && start_ * 2 >= received_.size()) {
    drop_taken();
  }
  received_.append(bytes);
}

void ServerFrameReader::drop_taken() {
  received_.erase(0, start_);
  start_ = 0;
}

std::string ServerFrameReader::take_payload(std::size_t header, std::size_t consumed) {
  if (start_ == 0 && consumed == received_.size()) {
    // The frame is all that was received: the buffer itself becomes the
    // payload instead of a copy of it.
    std::string payload = std::exchange(received_, std::string());
    payload.erase(0, header);
    return payload;
  }
  std::string payload = received_.substr(start_ + header, consumed - header);
  start_ += consumed;
  return payload;
}

std::optional<Frame> ServerFrameReader::join(Frame frame) {
  if (frame.opcode != Opcode::Continuation) {
    if (fragment_opcode_) {
      problem_ = "a new message started inside a fragmented one";
      return std::nullopt;
    }
    if (frame.fin) {
      return frame;
    }
    fragment_opcode_ = frame.opcode;
    fragments_ = std::move(frame.payload);
    if (size_hint_) {
      fragments_.reserve(size_hint_(fragments_, max_message_));
      // Written once, front to back, like a list of records.
      advise_huge_pages(fragments_.data(), fragments_.capacity());
    }
    return std::nullopt;
  }
  if (!fragment_opcode_) {
    problem_ = "continuation frame without a message";
    return std::nullopt;
  }
  if (fragments_.size() + frame.payload.size() > max_message_) {
    problem_ = "message exceeds the size limit";
    return std::nullopt;
  }
  fragments_ += frame.payload;
  if (!frame.fin) {
    return std::nullopt;
  }
  frame.opcode = *fragment_opcode_;
  frame.payload = std::move(fragments_);
  fragments_.clear();
  fragment_opcode_.reset();
  return frame;
}

}  // namespace quorvane
