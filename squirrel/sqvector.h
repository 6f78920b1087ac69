// Growable array on the VM's memory hooks (every block is freed with its size).
#pragma once
#include "squirrel.h"

#include <new>
#include <utility>

// Keeps _size live elements at the front of a raw block with room for _alloc; places past _size
// hold no constructed object, so elements are built by placement new and destroyed by hand. Growth
// goes through reserve, which moves everything to a new block, so pointers and references into the
// vector die with it. Indexes are not checked, and top, back and pop_back need a non-empty vector.
template <typename T> class sqvector {
public:
  sqvector() = default;
  sqvector(const sqvector &o) { copy(o); }
  sqvector &operator=(const sqvector &o) {
    if (this != &o) {
      // Destroys the old elements but keeps the block, since copy builds over raw places and sets
      // _size itself.
      resize(0);
      copy(o);
    }
    return *this;
  }
  ~sqvector() { release(); }

  void reserve(SQUnsignedInteger n) {
    if (n <= _alloc) return;
    T *nv = (T *)sq_vm_malloc(n * sizeof(T));
    for (SQUnsignedInteger i = 0; i < _size; i++) {
      new (&nv[i]) T(std::move(_vals[i]));
      _vals[i].~T();
    }
    // The old block goes back with its old capacity, so _alloc changes only afterwards.
    if (_vals) sq_vm_free(_vals, _alloc * sizeof(T));
    _vals = nv;
    _alloc = n;
  }
  void resize(SQUnsignedInteger n, const T &fill = T()) {
    if (n > _alloc) {
      T keep(fill); // fill may be an element of this vector
      reserve(n);
      for (SQUnsignedInteger i = _size; i < n; i++) new (&_vals[i]) T(keep);
      for (SQUnsignedInteger i = n; i < _size; i++) _vals[i].~T();
      _size = n;
      return;
    }
    for (SQUnsignedInteger i = _size; i < n; i++) new (&_vals[i]) T(fill);
    for (SQUnsignedInteger i = n; i < _size; i++) _vals[i].~T();
    _size = n;
  }
  void shrinktofit() {}
  void push_back(const T &v) {
    if (_size == _alloc) {
      T keep(v); // v may be an element of this vector
      // Capacity runs 4, 8, 16 when grown from empty by pushes alone.
      reserve(_alloc ? _alloc * 2 : 4);
      new (&_vals[_size++]) T(std::move(keep));
      return;
    }
    new (&_vals[_size++]) T(v);
  }
  void pop_back() { _vals[--_size].~T(); }
  void insert(SQUnsignedInteger idx, const T &v) {
    push_back(v);
    // Swaps the new last element down to idx: x inserted at 1 in a, b, c gives a, x, b, c.
    for (SQUnsignedInteger i = _size - 1; i > idx; i--) std::swap(_vals[i], _vals[i - 1]);
  }
  void remove(SQUnsignedInteger idx) {
    // Carries the removed element to the end, keeping the others in order, so pop_back destroys
    // it. idx must be below _size.
    for (SQUnsignedInteger i = idx; i + 1 < _size; i++) std::swap(_vals[i], _vals[i + 1]);
    pop_back();
  }
  void swap(sqvector &o) {
    std::swap(_vals, o._vals);
    std::swap(_size, o._size);
    std::swap(_alloc, o._alloc);
  }
  T &top() const { return _vals[_size - 1]; }
  T &back() const { return _vals[_size - 1]; }
  T &operator[](SQUnsignedInteger i) const { return _vals[i]; }
  SQUnsignedInteger size() const { return _size; }
  bool empty() const { return _size == 0; }
  SQUnsignedInteger capacity() const { return _alloc; }
  T *data() const { return _vals; }

private:
  void copy(const sqvector &o) {
    reserve(o._size);
    for (SQUnsignedInteger i = 0; i < o._size; i++) new (&_vals[i]) T(o._vals[i]);
    _size = o._size;
  }
  void release() {
    for (SQUnsignedInteger i = 0; i < _size; i++) _vals[i].~T();
    if (_vals) sq_vm_free(_vals, _alloc * sizeof(T));
    _vals = nullptr;
    _size = _alloc = 0;
  }
  T *_vals = nullptr;
  SQUnsignedInteger _size = 0;
  SQUnsignedInteger _alloc = 0;
};

// Objects made on the memory hooks; each kind frees itself with its own size.
template <typename T, typename... A> T *sq_new(A &&...a) {
  return new (sq_vm_malloc(sizeof(T))) T(std::forward<A>(a)...);
}
// T must be the type the block was allocated for, as sizeof(T) is the size handed back; p must not
// be null.
template <typename T> void sq_delete(T *p) {
  p->~T();
  sq_vm_free(p, sizeof(T));
}
