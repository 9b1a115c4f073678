% Writes a small CFS file with two interleaved channels in three data
% sections, then opens it again and prints a summary of what it holds.
%
% Run from Octave with the build directory on the path:
%   addpath('build'); cd examples; write_and_read_example

file = [tempname() '.cfs'];

% --- Writing ------------------------------------------------------------

% Variables are described before the file is created. File variable 0 is
% the module's own (it records who wrote the file), so ours start at 1.
%                       handle varNo varKind varSize varType units description
tolvexan('cfsSetVarDesc', 0,    1,    0,      0,      6,      'Hz', 'Sample rate');
tolvexan('cfsSetVarDesc', 0,    0,    1,      20,     7,      '',   'Condition');

% Two channels, two file variables (0 and 1), one section variable.
h = tolvexan('cfsCreateCFSFile', file, 'Example recording', 1024, 2, 2, 1);
if h < 0
  error('could not create %s (error %d)', file, h);
end
tolvexan('cfsSetComment', h, 'Two channels, three sweeps');

% Both channels hold int16 samples (data type 2), interleaved: one element
% every 4 bytes, the current 2 bytes after the voltage.
%                        handle chan name       yUnits xUnits type kind spacing other
tolvexan('cfsSetFileChan', h,   0,   'Voltage', 'mV',  's',   2,   0,   4,      0);
tolvexan('cfsSetFileChan', h,   1,   'Current', 'pA',  's',   2,   0,   4,      0);
rate = 10000;
tolvexan('cfsSetVarVal', h, 1, 0, 0, rate);

for sweep = 1:3
  n = 500 * sweep;
  t = (0:n - 1) / rate;
  voltage = round(1000 * sin(2 * pi * 50 * t));
  current = round(200 * cos(2 * pi * 50 * t));
  % Section 0 is the one being assembled.
  r = tolvexan('cfsWriteData', h, 0, 0, 2, reshape([voltage; current], 1, []));
  %                      handle chan section start points yScale yOffset xScale xOffset
  tolvexan('cfsSetDSChan', h,   0,   0,      0,    n,     0.01,  0,      1 / rate, 0);
  tolvexan('cfsSetDSChan', h,   1,   0,      2,    n,     0.05,  0,      1 / rate, 0);
  tolvexan('cfsSetVarVal', h, 0, 1, 0, sprintf('sweep %d', sweep));
  r = tolvexan('cfsInsertDS', h, 0, tolvexan('cfsDSFlagValue', sweep - 1));
end
r = tolvexan('cfsCloseFile', h);

% --- Reading ------------------------------------------------------------

h = tolvexan('cfsOpenFile', file, 0, 0);
[channels, fileVars, dsVars, sections] = tolvexan('cfsGetFileInfo', h);
[time, date, comment] = tolvexan('cfsGetGenInfo', h);
[~, ~, ~, writer] = tolvexan('cfsGetVarDesc', h, 0, 0);
printf('%s: "%s", written %s %s (%s)\n', file, comment, date, time, writer);
printf('%d channels, %d data sections, sample rate %g Hz\n', channels, sections, ...
       tolvexan('cfsGetVarVal', h, 1, 0, 0, 6));
for c = 0:channels - 1
  [name, yUnits, xUnits, ~, ~, ~, ~] = tolvexan('cfsGetFileChan', h, c);
  printf('  channel %d: %s (%s against %s)\n', c, name, yUnits, xUnits);
end
for s = 1:sections
  condition = tolvexan('cfsGetVarVal', h, 0, 1, s, 7, 20);
  flags = tolvexan('cfsDSFlags', h, s, 0);
  [~, points, yScale, ~, ~, ~] = tolvexan('cfsGetDSChan', h, 0, s);
  voltage = tolvexan('cfsGetChanData', h, 0, s, 0, points, 2);
  current = tolvexan('cfsGetChanData', h, 1, s, 0, points, 2);
  printf('  section %d (%s, flags 0x%04x): %d points, voltage peak %.2f mV, current peak %d\n', ...
         s, condition, flags, points, max(voltage) * yScale, max(current));
end
r = tolvexan('cfsCloseFile', h);
delete(file);
