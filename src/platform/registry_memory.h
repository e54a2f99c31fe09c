#pragma once
// An in-memory registry: the POSIX backend's registry and the test double.
// It keeps a log of every successful SetValue, in order, so tests can compare
// the writes of an operation with the expected sequence.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform {

struct RegValue {
  uint32_t type = 0;
  std::string data;  // raw bytes, a string value with its terminating zero
};

struct RegWrite {
  RegKey root = 0;
  std::string key;   // path below the root as the caller spelled it
  std::string name;  // value name, empty for the default value
  RegValue value;
};

class InMemoryRegistry : public RegistryService {
 public:
  InMemoryRegistry();
  ~InMemoryRegistry() override;

  uint32_t OpenKey(RegKey parent, const std::string& subkey, RegAccess access, RegKey& out) override;
  uint32_t CreateKey(RegKey parent, const std::string& subkey, RegKey& out) override;
  uint32_t CloseKey(RegKey key) override;
  uint32_t QueryValue(RegKey key, const std::string& name, uint32_t* type, void* data,
                      uint32_t* size) override;
  uint32_t SetValue(RegKey key, const std::string& name, uint32_t type, const void* data,
                    uint32_t size) override;
  uint32_t EnumKey(RegKey key, uint32_t index, size_t bufferSize, std::string& name) override;

  // Test helpers. Paths are "A\B\C" below a root.
  void PutString(RegKey root, const std::string& path, const std::string& name, const std::string& text);
  void PutKey(RegKey root, const std::string& path);
  std::optional<RegValue> Get(RegKey root, const std::string& path, const std::string& name) const;
  bool KeyExists(RegKey root, const std::string& path) const;
  // Key creation and writes below this root fail with kErrorAccessDenied.
  void DenyWritesUnder(RegKey root) { deniedRoots_.insert(root); }
  const std::vector<RegWrite>& Writes() const { return writes_; }
  // Keys still open (a leak check for tests).
  size_t OpenKeyCount() const { return handles_.size(); }

 private:
  struct Node;
  struct Handle {
    RegKey root;
    std::string path;
    Node* node;
    bool writable;
  };
  Node* Resolve(RegKey key, std::string* rootOut, std::string* pathOut);
  Node* Walk(Node* from, const std::string& subkey, bool create) const;
  const Node* Find(RegKey root, const std::string& path) const;

  std::map<RegKey, std::unique_ptr<Node>> roots_;
  std::map<RegKey, Handle> handles_;
  std::set<RegKey> deniedRoots_;
  std::vector<RegWrite> writes_;
  RegKey nextHandle_ = 0x1000;
};

}  // namespace platform
