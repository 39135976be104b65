// Reading an HTML run report back: a small reader of the markup the page uses (which also
// proves it well-formed), the page's timeline data, and what a self-contained page never holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/utf8.h"

namespace runner_test::html_page_reader {

// An element, or a run of text when `name` is empty.
struct Node {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // a text node's characters, references decoded
  std::vector<Node> children;

  std::string attribute(const std::string& key) const {
    auto found = attributes.find(key);
    return found == attributes.end() ? "" : found->second;
  }
  // The characters of every text node below, in order.
  std::string all_text() const {
    std::string out = text;
    for (const Node& child : children) out += child.all_text();
    return out;
  }
  // Every element below (this one included) for which `match` holds, in document order.
  std::vector<const Node*> find_all(const std::function<bool(const Node&)>& match) const {
    std::vector<const Node*> found;
    if (!name.empty() && match(*this)) found.push_back(this);
    for (const Node& child : children) {
      std::vector<const Node*> below = child.find_all(match);
      found.insert(found.end(), below.begin(), below.end());
    }
    return found;
  }
  std::vector<const Node*> by_name(const std::string& wanted) const {
    return find_all([&](const Node& node) { return node.name == wanted; });
  }
  const Node* by_id(const std::string& id) const {
    std::vector<const Node*> found =
        find_all([&](const Node& node) { return node.attribute("id") == id; });
    return found.empty() ? nullptr : found.front();
  }
};

struct MarkupFault {
  std::string what;
};

// Reads a page as XML (every element closed, attributes quoted, only XML's references) and
// checks what HTML adds, so that both read the same tree: a document type first, only HTML's
// void elements written as "<x/>", and no "</" inside a script or style before its end tag.
class MarkupReader {
 public:
  explicit MarkupReader(std::string_view text) : text_(text) {}

  Node document() {
    if (!base::is_valid_utf8(text_)) fault("not UTF-8");
    for (char c : text_) {
      auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 && c != '\n' && c != '\r' && c != '\t') fault("a control character");
    }
    expect("<!DOCTYPE html>");
    skip_space();
    Node root = element();
    skip_space();
    if (at_ != text_.size()) fault("text after the root element");
    return root;
  }

 private:
  [[noreturn]] void fault(const std::string& what) const {
    throw MarkupFault{what + " at byte " + std::to_string(at_) + ": " +
                      std::string(text_.substr(at_, 40))};
  }
  bool starts(std::string_view prefix) const { return text_.substr(at_).starts_with(prefix); }
  void expect(std::string_view prefix) {
    if (!starts(prefix)) fault("expected " + std::string(prefix));
    at_ += prefix.size();
  }
  void skip_space() {
    while (at_ < text_.size() && std::string_view(" \n\r\t").find(text_[at_]) != std::string::npos)
      ++at_;
  }
  std::string name() {
    std::size_t start = at_;
    while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) ||
                                  text_[at_] == '-' || text_[at_] == '_' || text_[at_] == ':'))
      ++at_;
    if (at_ == start) fault("expected a name");
    return std::string(text_.substr(start, at_ - start));
  }
  // `raw` with its character references decoded; a bare "&" or "<" is a fault.
  std::string decoded(std::string_view raw) {
    static const std::map<std::string, std::string> named = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '<') fault("a bare <");
      if (raw[i] != '&') {
        out += raw[i];
        continue;
      }
      std::size_t end = raw.find(';', i);
      if (end == std::string_view::npos) fault("a bare &");
      std::string reference(raw.substr(i + 1, end - i - 1));
      if (named.count(reference)) {
        out += named.at(reference);
      } else if (reference.size() > 1 && reference[0] == '#') {
        bool hex = reference[1] == 'x';
        unsigned long code = std::stoul(reference.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10);
        if (code > 0x7F) fault("a reference the reader does not decode");
        out += static_cast<char>(code);
      } else {
        fault("an unknown reference &" + reference + ";");
      }
      i = end;
    }
    return out;
  }
  Node element() {
    static const std::set<std::string> void_elements = {"area",   "base",  "br",    "col",  "embed",
                                                        "hr",     "img",   "input", "link", "meta",
                                                        "source", "track", "wbr"};
    expect("<");
    Node node;
    node.name = name();
    for (;;) {
      std::size_t before = at_;
      skip_space();
      if (starts("/>")) {
        if (!void_elements.count(node.name)) fault("a non-void element closed by />");
        at_ += 2;
        return node;
      }
      if (starts(">")) break;
      if (at_ == before) fault("expected a space before an attribute");
      std::string key = name();
      expect("=\"");
      std::size_t end = text_.find('"', at_);
      if (end == std::string_view::npos) fault("an attribute without its end");
      std::string value = decoded(text_.substr(at_, end - at_));
      if (!node.attributes.emplace(key, value).second) fault("a repeated attribute");
      at_ = end + 1;
    }
    ++at_;
    if (void_elements.count(node.name)) return node;
    std::size_t content_start = at_;
    content(node);
    if (node.name == "script" || node.name == "style") {
      // HTML ends these at the first "</", wherever it stands.
      if (text_.find("</", content_start) != at_) fault("a \"</\" inside " + node.name);
    }
    expect("</" + node.name);
    skip_space();
    expect(">");
    return node;
  }
  void content(Node& parent) {
    for (;;) {
      if (at_ >= text_.size()) fault("the end inside <" + parent.name + ">");
      if (starts("</")) return;
      Node child;
      if (starts("<![CDATA[")) {
        std::size_t end = text_.find("]]>", at_);
        if (end == std::string_view::npos) fault("an unended CDATA section");
        child.text = std::string(text_.substr(at_ + 9, end - at_ - 9));
        at_ = end + 3;
      } else if (starts("<!--")) {
        std::size_t end = text_.find("-->", at_);
        if (end == std::string_view::npos) fault("an unended comment");
        at_ = end + 3;
        continue;
      } else if (starts("<")) {
        child = element();
      } else {
        std::size_t end = std::min(text_.find('<', at_), text_.size());
        std::string_view raw = text_.substr(at_, end - at_);
        if (raw.find("]]>") != std::string_view::npos) fault("]]> in text");
        child.text = decoded(raw);
        at_ = end;
      }
      parent.children.push_back(std::move(child));
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// One bar of the timeline, from the page's data.
struct Bar {
  std::string name;
  std::size_t lane;
  long long start, end;  // microseconds since the run's start
  std::string state;
  long long took;
  std::optional<std::size_t> failure;  // the index of its failure's article
};

// What the tests read from a page.
struct Page {
  Node root;
  std::size_t lanes = 0;
  long long span = 0;
  std::vector<Bar> bars;

  // The number in the summary's count of `what` ("passed", "not-run", ...); -1 when absent.
  long count(const std::string& what) const {
    for (const Node* item : root.by_name("li")) {
      if (item->attribute("class") == what && !item->by_name("b").empty())
        return std::stol(item->by_name("b").front()->all_text());
    }
    return -1;
  }
  std::string verdict() const {
    for (const Node* span : root.by_name("span")) {
      std::string classes = span->attribute("class");
      if (classes.starts_with("verdict ")) return classes.substr(8);
    }
    return "";
  }
  // The names of the code elements in the section with `id`.
  std::vector<std::string> names_in(const std::string& id) const {
    std::vector<std::string> names;
    if (const Node* section = root.by_id(id)) {
      for (const Node* code : section->by_name("code")) names.push_back(code->all_text());
    }
    return names;
  }
  std::set<std::string> bar_names() const {
    std::set<std::string> names;
    for (const Bar& bar : bars) names.insert(bar.name);
    return names;
  }
  const Bar* bar(const std::string& name) const {
    for (const Bar& bar : bars)
      if (bar.name == name) return &bar;
    return nullptr;
  }
};

// Reads `text` as a page: a test failure (and an empty page) when it is not one.
inline Page read_page(const std::string& text) {
  Page page;
  try {
    page.root = MarkupReader(text).document();
  } catch (const MarkupFault& fault) {
    ADD_FAILURE() << "not a well-formed page: " << fault.what;
    return page;
  }
  const Node* data = page.root.by_id("timeline-data");
  if (data == nullptr) {
    ADD_FAILURE() << "no timeline data";
    return page;
  }
  std::optional<base::JsonValue> json = base::parse_json(data->all_text());
  if (!json || !json->member("tests") || !json->member("lanes") || !json->member("span")) {
    ADD_FAILURE() << "the timeline data is not what the script reads: " << data->all_text();
    return page;
  }
  page.lanes = std::stoul(json->member("lanes")->text);
  page.span = std::stoll(json->member("span")->text);
  for (const base::JsonValue& item : json->member("tests")->items) {
    const std::vector<base::JsonValue>& f = item.items;
    if (f.size() < 6 || f.size() > 7) {
      ADD_FAILURE() << "a timeline entry of " << f.size() << " fields";
      continue;
    }
    Bar bar{f[0].text, std::stoul(f[1].text), std::stoll(f[2].text), std::stoll(f[3].text),
            f[4].text, std::stoll(f[5].text), std::nullopt};
    if (f.size() == 7) bar.failure = std::stoul(f[6].text);
    page.bars.push_back(bar);
  }
  return page;
}

// A fault of the timeline: a bar outside the lanes or the run, or two bars of one lane at once.
inline std::string timeline_fault(const Page& page) {
  std::map<std::size_t, std::vector<const Bar*>> lanes;
  for (const Bar& bar : page.bars) {
    if (bar.lane >= page.lanes) return bar.name + " is in lane " + std::to_string(bar.lane);
    if (bar.start < 0 || bar.end < bar.start || bar.end > page.span)
      return bar.name + " is outside the run";
    lanes[bar.lane].push_back(&bar);
  }
  for (auto& [lane, bars] : lanes) {
    std::sort(bars.begin(), bars.end(), [](const Bar* a, const Bar* b) {
      return a->start != b->start ? a->start < b->start : a->end < b->end;
    });
    for (std::size_t i = 1; i < bars.size(); ++i) {
      if (bars[i]->start < bars[i - 1]->end)
        return bars[i - 1]->name + " and " + bars[i]->name + " overlap in lane " +
               std::to_string(lane);
    }
  }
  return "";
}

// What must never stand in a page that loads nothing from outside.
inline const char* const EXTERNAL_REFERENCES[] = {
    "http:", "https:", "<link", " src=", "url(", "@import", "//cdn", "file:"};

}  // namespace runner_test::html_page_reader
