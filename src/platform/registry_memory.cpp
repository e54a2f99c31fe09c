#include "platform/registry_memory.h"

#include <cstring>

#include "platform/win_constants.h"

namespace platform {
namespace {

std::string Folded(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsRoot(RegKey key) {
  return key == kHkeyClassesRoot || key == kHkeyCurrentUser || key == kHkeyLocalMachine;
}

std::string JoinKey(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "\\" + b;
}

}  // namespace

struct InMemoryRegistry::Node {
  std::string name;
  // Keyed by the folded name, so look-ups ignore case and enumeration is in
  // case-insensitive name order.
  std::map<std::string, std::unique_ptr<Node>> children;
  std::map<std::string, std::pair<std::string, RegValue>> values;
};

InMemoryRegistry::InMemoryRegistry() {
  for (RegKey root : {kHkeyClassesRoot, kHkeyCurrentUser, kHkeyLocalMachine})
    roots_[root] = std::make_unique<Node>();
}

InMemoryRegistry::~InMemoryRegistry() = default;

InMemoryRegistry::Node* InMemoryRegistry::Walk(Node* from, const std::string& subkey, bool create) const {
  Node* node = from;
  size_t start = 0;
  while (node && start <= subkey.size()) {
    size_t end = subkey.find('\\', start);
    if (end == std::string::npos) end = subkey.size();
    const std::string part = subkey.substr(start, end - start);
    if (!part.empty()) {
      auto it = node->children.find(Folded(part));
      if (it == node->children.end()) {
        if (!create) return nullptr;
        auto child = std::make_unique<Node>();
        child->name = part;
        it = node->children.emplace(Folded(part), std::move(child)).first;
      }
      node = it->second.get();
    }
    start = end + 1;
  }
  return node;
}

InMemoryRegistry::Node* InMemoryRegistry::Resolve(RegKey key, std::string* rootOut, std::string* pathOut) {
  if (IsRoot(key)) {
    if (rootOut) *rootOut = std::to_string(key);
    if (pathOut) pathOut->clear();
    return roots_[key].get();
  }
  auto it = handles_.find(key);
  if (it == handles_.end()) return nullptr;
  if (pathOut) *pathOut = it->second.path;
  return it->second.node;
}

const InMemoryRegistry::Node* InMemoryRegistry::Find(RegKey root, const std::string& path) const {
  auto it = roots_.find(root);
  if (it == roots_.end()) return nullptr;
  return Walk(it->second.get(), path, false);
}

uint32_t InMemoryRegistry::OpenKey(RegKey parent, const std::string& subkey, RegAccess access, RegKey& out) {
  std::string parentPath;
  Node* from = Resolve(parent, nullptr, &parentPath);
  if (!from) return kErrorInvalidHandle;
  const RegKey root = IsRoot(parent) ? parent : handles_[parent].root;
  if (access == RegAccess::kAll && deniedRoots_.count(root)) return kErrorAccessDenied;
  Node* node = Walk(from, subkey, false);
  if (!node) return kErrorFileNotFound;
  out = nextHandle_++;
  handles_[out] = Handle{root, JoinKey(parentPath, subkey), node, access == RegAccess::kAll};
  return kErrorSuccess;
}

uint32_t InMemoryRegistry::CreateKey(RegKey parent, const std::string& subkey, RegKey& out) {
  std::string parentPath;
  Node* from = Resolve(parent, nullptr, &parentPath);
  if (!from) return kErrorInvalidHandle;
  const RegKey root = IsRoot(parent) ? parent : handles_[parent].root;
  if (deniedRoots_.count(root)) return kErrorAccessDenied;
  Node* node = Walk(from, subkey, true);
  out = nextHandle_++;
  handles_[out] = Handle{root, JoinKey(parentPath, subkey), node, true};
  return kErrorSuccess;
}

uint32_t InMemoryRegistry::CloseKey(RegKey key) {
  if (IsRoot(key)) return kErrorSuccess;
  return handles_.erase(key) ? kErrorSuccess : kErrorInvalidHandle;
}

uint32_t InMemoryRegistry::QueryValue(RegKey key, const std::string& name, uint32_t* type, void* data,
                                      uint32_t* size) {
  Node* node = Resolve(key, nullptr, nullptr);
  if (!node) return kErrorInvalidHandle;
  auto it = node->values.find(Folded(name));
  if (it == node->values.end()) return kErrorFileNotFound;
  const RegValue& value = it->second.second;
  if (type) *type = value.type;
  const uint32_t needed = static_cast<uint32_t>(value.data.size());
  if (!data) {
    if (size) *size = needed;
    return kErrorSuccess;
  }
  if (!size) return kErrorInvalidParameter;
  if (*size < needed) {
    *size = needed;
    return kErrorMoreData;
  }
  std::memcpy(data, value.data.data(), needed);
  *size = needed;
  return kErrorSuccess;
}

uint32_t InMemoryRegistry::SetValue(RegKey key, const std::string& name, uint32_t type, const void* data,
                                    uint32_t size) {
  if (IsRoot(key)) return kErrorAccessDenied;
  auto handle = handles_.find(key);
  if (handle == handles_.end()) return kErrorInvalidHandle;
  if (!handle->second.writable || deniedRoots_.count(handle->second.root)) return kErrorAccessDenied;
  RegValue value{type, std::string(static_cast<const char*>(data), size)};
  handle->second.node->values[Folded(name)] = {name, value};
  writes_.push_back(RegWrite{handle->second.root, handle->second.path, name, value});
  return kErrorSuccess;
}

uint32_t InMemoryRegistry::EnumKey(RegKey key, uint32_t index, size_t bufferSize, std::string& name) {
  Node* node = Resolve(key, nullptr, nullptr);
  if (!node) return kErrorInvalidHandle;
  if (index >= node->children.size()) return kErrorNoMoreItems;
  auto it = node->children.begin();
  std::advance(it, index);
  if (it->second->name.size() + 1 > bufferSize) return kErrorMoreData;
  name = it->second->name;
  return kErrorSuccess;
}

void InMemoryRegistry::PutString(RegKey root, const std::string& path, const std::string& name,
                                 const std::string& text) {
  Node* node = Walk(roots_[root].get(), path, true);
  node->values[Folded(name)] = {name, RegValue{kRegSz, text + '\0'}};
}

void InMemoryRegistry::PutKey(RegKey root, const std::string& path) { Walk(roots_[root].get(), path, true); }

std::optional<RegValue> InMemoryRegistry::Get(RegKey root, const std::string& path, const std::string& name) const {
  const Node* node = Find(root, path);
  if (!node) return std::nullopt;
  auto it = node->values.find(Folded(name));
  if (it == node->values.end()) return std::nullopt;
  return it->second.second;
}

bool InMemoryRegistry::KeyExists(RegKey root, const std::string& path) const { return Find(root, path) != nullptr; }

}  // namespace platform
