// Stand-ins for operations whose modules are still being written. Each is weak: the module's
// own definition replaces it at link time. Remove an entry once its module defines it. (Every
// module has landed: there are none at present.)

namespace station {}  // namespace station
