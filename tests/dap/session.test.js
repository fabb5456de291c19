// z80model --dap driven by the protocol's own test client, as an editor would
// drive it: the count example through its listing, malformed input, a pause
// during an endless loop. Z80MODEL names the binary, EXAMPLES the examples.
'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const cp = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const z80model = process.env.Z80MODEL;
const examples = process.env.EXAMPLES;
assert.ok(z80model && examples, 'Z80MODEL and EXAMPLES must be set');
const countLst = path.join(examples, 'count.lst');
const countAsm = path.join(examples, 'count.asm');

async function started() {
  const dc = new DebugClient(z80model, '--dap', 'z80', {}, true);
  dc.defaultTimeout = 10000;
  await dc.start();
  return dc;
}

// Sends the request and waits for the event it leads to, listening first.
async function andThen(event, request) {
  const [got] = await Promise.all([event, request]);
  return got;
}

async function topFrame(dc) {
  const trace = await dc.stackTraceRequest({ threadId: 1 });
  return trace.body.stackFrames[0];
}

async function registers(dc) {
  const scopes = await dc.scopesRequest({ frameId: 0 });
  const scope = scopes.body.scopes.find(s => s.name === 'Registers');
  const vars = await dc.variablesRequest({ variablesReference: scope.variablesReference });
  return Object.fromEntries(vars.body.variables.map(v => [v.name, v.value]));
}

test('a session on count.asm through its listing', async () => {
  const dc = await started();
  try {
    const init = await dc.initializeRequest();
    assert.equal(init.body.supportsStepBack, true);
    assert.equal(init.body.supportsDataBreakpoints, true);
    const entry = dc.waitForEvent('stopped');
    await Promise.all([dc.waitForEvent('initialized'), dc.launchRequest({ program: countLst, stopOnEntry: true })]);

    // Line 15 is "addb: add a,b"; line 2 is a comment, which moves to the
    // first line with code (7, "start: ld sp,0FF00h").
    const set = await dc.setBreakpointsRequest({ source: { path: countAsm }, breakpoints: [{ line: 15 }, { line: 2 }] });
    assert.deepEqual(set.body.breakpoints.map(b => [b.verified, b.line]), [[true, 15], [true, 7]]);
    assert.match(set.body.breakpoints[1].message, /moved to line 7/);
    await dc.configurationDoneRequest();
    assert.equal((await entry).body.reason, 'entry');
    assert.equal((await topFrame(dc)).line, 7);

    // Off the comment line again, then the breakpoint in the routine is hit.
    await dc.setBreakpointsRequest({ source: { path: countAsm }, breakpoints: [{ line: 15 }] });
    const hit = await andThen(dc.waitForEvent('stopped'), dc.continueRequest({ threadId: 1 }));
    assert.equal(hit.body.reason, 'breakpoint');
    const trace = await dc.stackTraceRequest({ threadId: 1 });
    const [inner, caller] = trace.body.stackFrames;
    assert.equal(inner.name, 'addb');
    assert.equal(inner.line, 15);
    assert.equal(path.basename(inner.source.path), 'count.asm');
    assert.equal(caller.name, 'again');
    assert.equal(caller.line, 10);  // again: call addb
    let regs = await registers(dc);
    assert.equal(regs.A, '00');
    assert.equal(regs.B, '05');

    // Out of addb: back in the caller after the call, A = 0 + 5.
    await andThen(dc.waitForEvent('stopped'), dc.stepOutRequest({ threadId: 1 }));
    let frame = await topFrame(dc);
    assert.equal(frame.instructionPointerReference, '0x0009');
    assert.equal(frame.line, 11);
    assert.equal((await registers(dc)).A, '05');
    // Step back undoes the whole step out.
    const back = await andThen(dc.waitForEvent('stopped'), dc.stepBackRequest({ threadId: 1 }));
    assert.equal(back.body.reason, 'step');
    frame = await topFrame(dc);
    assert.equal(frame.instructionPointerReference, '0x000F');
    regs = await registers(dc);
    assert.equal(regs.A, '00');

    // The memory view and the disassembly view.
    const memory = await dc.customRequest('readMemory', { memoryReference: '0x0000', count: 6 });
    assert.equal(memory.body.address, '0x0000');
    assert.deepEqual([...Buffer.from(memory.body.data, 'base64')], [0x31, 0x00, 0xff, 0xaf, 0x06, 0x05]);
    const code = await dc.disassembleRequest({ memoryReference: '0x0006', instructionCount: 3 });
    assert.deepEqual(code.body.instructions.map(i => [i.address, i.instructionBytes]),
                     [['0x0006', 'CD 0F 00'], ['0x0009', '10 FB'], ['0x000B', '32 11 00']]);
    assert.match(code.body.instructions[0].instruction, /call\s+addb/i);
    assert.equal(code.body.instructions[0].symbol, 'again');
    assert.equal(code.body.instructions[0].line, 10);

    // A data breakpoint on total: the write of the sum stops the run with
    // the byte's old and new value.
    await dc.setBreakpointsRequest({ source: { path: countAsm }, breakpoints: [] });
    const info = await dc.dataBreakpointInfoRequest({ name: 'total' });
    const data = await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: info.body.dataId, accessType: 'write' }] });
    assert.equal(data.body.breakpoints[0].verified, true);
    const write = await andThen(dc.waitForEvent('stopped'), dc.continueRequest({ threadId: 1 }));
    assert.equal(write.body.reason, 'data breakpoint');
    assert.match(write.body.description, /0011.*old 00, new 0F/);
    assert.equal((await dc.evaluateRequest({ expression: '(total)' })).body.result, '0F');

    // On to the HALT: the program ends with the exit code of a run that
    // stopped as asked.
    await dc.setDataBreakpointsRequest({ breakpoints: [] });
    const exited = await andThen(dc.waitForEvent('exited'), dc.continueRequest({ threadId: 1 }));
    assert.equal(exited.body.exitCode, 0);
  } finally {
    await dc.stop();
  }
});

test('function, instruction and exception breakpoints; registers edited; hovers', async () => {
  const dc = await started();
  try {
    await dc.initializeRequest();
    const entry = dc.waitForEvent('stopped');
    await Promise.all([dc.waitForEvent('initialized'), dc.launchRequest({ program: countLst, stopOnEntry: true })]);
    const fn = await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'addb' }, { name: 'nowhere' }] });
    assert.deepEqual(fn.body.breakpoints.map(b => b.verified), [true, false]);
    await dc.setExceptionBreakpointsRequest({ filters: ['halt'] });
    await dc.configurationDoneRequest();
    await entry;
    let stop = await andThen(dc.waitForEvent('stopped'), dc.continueRequest({ threadId: 1 }));
    assert.equal(stop.body.reason, 'function breakpoint');
    assert.equal((await topFrame(dc)).instructionPointerReference, '0x000F');

    // B edited to 30: the routine adds it.
    const set = await dc.setVariableRequest({ variablesReference: 1, name: 'B', value: '30' });
    assert.equal(set.body.value, '30');
    await andThen(dc.waitForEvent('stopped'), dc.stepInRequest({ threadId: 1 }));
    assert.equal((await registers(dc)).A, '30');
    const wrong = await dc.setVariableRequest({ variablesReference: 1, name: 'B', value: '123' }).catch(e => e);
    assert.ok(wrong instanceof Error);
    for (const [expression, result] of [['HL', '0000'], ['addb', '000F'], ['0x10', '0010'], ['(0006)', 'CD']]) {
      assert.equal((await dc.evaluateRequest({ expression, context: 'hover' })).body.result, result, expression);
    }

    await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
    const halt = await dc.customRequest('setInstructionBreakpoints', { breakpoints: [{ instructionReference: '0x000B' }] });
    assert.equal(halt.body.breakpoints[0].verified, true);
    stop = await andThen(dc.waitForEvent('stopped'), dc.continueRequest({ threadId: 1 }));
    assert.equal(stop.body.reason, 'instruction breakpoint');
    await dc.customRequest('setInstructionBreakpoints', { breakpoints: [] });
    // The HALT filter is on: the HALT stops as an exception instead of ending.
    stop = await andThen(dc.waitForEvent('stopped'), dc.continueRequest({ threadId: 1 }));
    assert.equal(stop.body.reason, 'exception');
    assert.match(stop.body.description, /HALT at 000E/);

    // Reverse continue goes back to the oldest step recorded.
    stop = await andThen(dc.waitForEvent('stopped'), dc.reverseContinueRequest({ threadId: 1 }));
    assert.equal(stop.body.reason, 'step');

    // Restart loads the program afresh and stops on entry again.
    stop = await andThen(dc.waitForEvent('stopped'), dc.restartRequest({}));
    assert.equal(stop.body.reason, 'entry');
    assert.equal((await topFrame(dc)).instructionPointerReference, '0x0000');
    assert.equal((await registers(dc)).A, '00');
  } finally {
    await dc.stop();
  }
});

test('the call stack from the calls the run made (callFrames: tracked)', async () => {
  const dc = await started();
  try {
    await dc.initializeRequest();
    await Promise.all([dc.waitForEvent('initialized'),
                       dc.launchRequest({ program: countLst, callFrames: 'tracked' })]);
    await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'addb' }] });
    const hit = dc.waitForEvent('stopped');
    await dc.configurationDoneRequest();
    assert.equal((await hit).body.reason, 'function breakpoint');
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.deepEqual(frames.map(f => [f.name, f.instructionPointerReference, f.line]),
                     [['addb', '0x000F', 15], ['again', '0x0006', 10]]);
    // Returned: the frame is gone.
    await andThen(dc.waitForEvent('stopped'), dc.stepOutRequest({ threadId: 1 }));
    assert.equal((await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames.length, 1);
  } finally {
    await dc.stop();
  }
});

test('port output in the console; an IN with nothing queued ends with code 5', async () => {
  let dc = await started();
  try {
    await dc.initializeRequest();
    await Promise.all([dc.waitForEvent('initialized'),
                       dc.launchRequest({ program: path.join(examples, 'hello.hex'), output: ['01'] })]);
    const printed = dc.assertOutput('stdout', 'Hello, Z80!');
    const exited = dc.waitForEvent('exited');
    await dc.configurationDoneRequest();
    await printed;
    assert.equal((await exited).body.exitCode, 0);
  } finally {
    await dc.stop();
  }
  // in a,(01) twice with one byte queued, then halt.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'z80dap-'));
  const program = path.join(dir, 'in.bin');
  fs.writeFileSync(program, Buffer.from([0xDB, 0x01, 0xDB, 0x01, 0x76]));
  dc = await started();
  try {
    await dc.initializeRequest();
    await Promise.all([dc.waitForEvent('initialized'),
                       dc.launchRequest({ program, input: { '01': '41' }, stopOnEntry: true })]);
    const entry = dc.waitForEvent('stopped');
    await dc.configurationDoneRequest();
    await entry;
    await andThen(dc.waitForEvent('stopped'), dc.stepInRequest({ threadId: 1 }));
    assert.equal((await registers(dc)).A, '41');
    const exited = await andThen(dc.waitForEvent('exited'), dc.continueRequest({ threadId: 1 }));
    assert.equal(exited.body.exitCode, 5);
  } finally {
    await dc.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// An endless loop at 0000 (jr 0000), its listing as z80asm writes it.
function endlessLoop() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'z80dap-'));
  const listing = path.join(dir, 'loop.lst');
  fs.writeFileSync(listing, '# File loop.asm\n0000 18 fe\t\tloop:\tjr loop \n# End of file loop.asm\n0002\n');
  return { dir, listing };
}

test('pause during an endless loop', async () => {
  const { dir, listing } = endlessLoop();
  const dc = await started();
  try {
    await dc.launch({ program: listing });
    await dc.configurationDoneRequest();
    // Long enough to be running in earnest.
    await new Promise(resolve => setTimeout(resolve, 200));
    const stopped = dc.waitForEvent('stopped');
    const asked = process.hrtime.bigint();
    await dc.pauseRequest({ threadId: 1 });
    const event = await stopped;
    const ms = Number(process.hrtime.bigint() - asked) / 1e6;
    assert.equal(event.body.reason, 'pause');
    assert.equal((await topFrame(dc)).instructionPointerReference, '0x0000');
    console.log(`pause answered in ${ms.toFixed(2)} ms`);
    // Requests served while it runs; a disconnect then ends the run and the adapter.
    await dc.continueRequest({ threadId: 1 });
    const threads = await dc.threadsRequest();
    assert.equal(threads.body.threads.length, 1);
    const refused = await dc.nextRequest({ threadId: 1 }).catch(e => e);
    assert.match(String(refused.message), /running/);
  } finally {
    await dc.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A CP/M program: BDOS 9 prints "Hi$", BDOS 1 reads a key and the RET goes to
// the warm boot.
test('a CP/M program with its console on the output channel', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'z80dap-'));
  const program = path.join(dir, 'HI.COM');
  fs.writeFileSync(program, Buffer.from([
    0x11, 0x0E, 0x01,  // 0100 ld de,010E
    0x0E, 0x09,        // 0103 ld c,9
    0xCD, 0x05, 0x00,  // 0105 call 0005
    0x0E, 0x01,        // 0108 ld c,1
    0xCD, 0x05, 0x00,  // 010A call 0005
    0xC9,              // 010D ret
    0x48, 0x69, 0x24,  // 010E "Hi$"
  ]));
  const dc = await started();
  try {
    await dc.initializeRequest();
    await Promise.all([dc.waitForEvent('initialized'),
                       dc.launchRequest({ program, cpm: true, console: 'k', stopOnEntry: true })]);
    const entry = dc.waitForEvent('stopped');
    await dc.configurationDoneRequest();
    await entry;
    assert.equal((await topFrame(dc)).instructionPointerReference, '0x0100');
    await andThen(dc.waitForEvent('stopped'), dc.nextRequest({ threadId: 1 }));
    await andThen(dc.waitForEvent('stopped'), dc.nextRequest({ threadId: 1 }));
    // Over the BDOS call: it printed, and the step ends after the call.
    const printed = dc.assertOutput('stdout', 'Hi');
    await andThen(dc.waitForEvent('stopped'), dc.nextRequest({ threadId: 1 }));
    await printed;
    assert.equal((await topFrame(dc)).instructionPointerReference, '0x0108');
    // The key read is echoed; the RET ends the program.
    const exited = await andThen(dc.waitForEvent('exited'), dc.continueRequest({ threadId: 1 }));
    assert.equal(exited.body.exitCode, 0);
  } finally {
    await dc.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// The adapter as a process, fed raw bytes: what it answers and how it ends.
function raw(input) {
  const run = cp.spawnSync(z80model, ['--dap'], { input, timeout: 10000 });
  const bodies = [];
  let out = run.stdout.toString('latin1');
  for (;;) {
    const m = /^Content-Length: (\d+)\r\n\r\n/.exec(out);
    if (!m) break;
    const start = m[0].length;
    bodies.push(JSON.parse(out.slice(start, start + Number(m[1]))));
    out = out.slice(start + Number(m[1]));
  }
  return { status: run.status, signal: run.signal, stderr: run.stderr.toString(), bodies };
}

const frame = text => `Content-Length: ${Buffer.byteLength(text)}\r\n\r\n${text}`;
const request = (seq, command, args) => frame(JSON.stringify({ seq, type: 'request', command, arguments: args }));

test('malformed requests get error responses', () => {
  const input = [
    request(1, 'threads'),                                    // before initialize
    request(2, 'initialize', { adapterID: 'z80' }),
    frame('{not json'),
    frame('[1,2]'),
    frame('{"type":"request","command":"threads"}'),        // no seq
    request(3, 'launch', { program: 42 }),                   // wrong argument type
    request(4, 'launch', { program: '/no/such/file.hex' }),
    request(5, 'frobnicate'),
    request(6, 'initialize'),
    request(7, 'disconnect'),
  ].join('');
  const { status, signal, bodies } = raw(input);
  assert.equal(signal, null);
  assert.equal(status, 0);
  const answers = bodies.filter(b => b.type === 'response');
  assert.deepEqual(answers.map(b => [b.request_seq, b.success]),
                   [[1, false], [2, true], [0, false], [0, false], [0, false], [3, false], [4, false], [5, false], [6, false], [7, true]]);
  assert.match(answers[0].message, /first request must be initialize/);
  assert.match(answers[2].message, /not JSON/);
  assert.match(answers[5].message, /program.*string/);
  assert.match(answers[7].message, /unknown command/);
});

test('broken framing ends the adapter with a message, never a hang', () => {
  for (const [input, message] of [
    ['Content-Type: x\r\n\r\n{}', /without Content-Length/],
    ['Content-Length: abc\r\n\r\n{}', /Content-Length is not a number/],
    ['Content-Length: 99999999999\r\n\r\n', /Content-Length is not a number/],
    [request(1, 'initialize') + 'Content-Length: 50\r\n\r\n{"seq":2}', /ended inside a message/],
    ['x'.repeat(10000), /header longer/],
  ]) {
    const { status, signal, stderr } = raw(input);
    assert.equal(signal, null, input.slice(0, 40));
    assert.equal(status, 2, input.slice(0, 40));
    assert.match(stderr, message);
  }
  // A length shorter than the body: the rest is no header.
  const short = raw(request(1, 'initialize').replace(/Content-Length: \d+/, 'Content-Length: 10'));
  assert.equal(short.status, 2);
  assert.equal(short.bodies[0].success, false);
  // The input simply ends between messages: a clean end.
  assert.equal(raw(request(1, 'initialize')).status, 0);
});

test('--dap-port serves one connection on 127.0.0.1', async () => {
  const server = cp.spawn(z80model, ['--dap-port', '0']);
  try {
    const port = await new Promise((resolve, reject) => {
      server.stderr.on('data', d => {
        const m = /127\.0\.0\.1:(\d+)/.exec(d.toString());
        if (m) resolve(Number(m[1]));
      });
      server.on('exit', code => reject(new Error(`exited ${code}`)));
    });
    const dc = new DebugClient(z80model, '--dap', 'z80');
    await dc.start(port);
    const init = await dc.initializeRequest();
    assert.equal(init.success, true);
    const threads = await dc.threadsRequest();
    assert.equal(threads.body.threads[0].name, 'Z80');
    await dc.disconnectRequest();
    const code = await new Promise(resolve => server.on('exit', resolve));
    assert.equal(code, 0);
  } finally {
    server.kill();
  }
});
