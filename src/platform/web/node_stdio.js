// Standard output and error of the node build, byte for byte: the runtime's own console output
// would add a line break to a last line that has none (the sign-off line).
(function () {
  var fs = require('fs');
  function sink(fd) {
    var bytes = [];
    function flush() {
      if (bytes.length) fs.writeSync(fd, Buffer.from(bytes));
      bytes = [];
    }
    process.on('exit', flush);
    return function (byte) {
      if (byte === null) return;
      bytes.push(byte & 255);
      if (byte === 10 || bytes.length >= 65536) flush();
    };
  }
  Module['stdout'] = sink(1);
  Module['stderr'] = sink(2);
})();
