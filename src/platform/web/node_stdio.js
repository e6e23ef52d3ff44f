// The node build's ties to the system: standard output and error byte for byte (the runtime's
// own console output would add a line break to a last line that has none, the sign-off line),
// and the process's environment (ULTRASND) instead of the runtime's stand-in.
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
  Module['preRun'] = [function () { Object.assign(ENV, process.env); }];
})();
