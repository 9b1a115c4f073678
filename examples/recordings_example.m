% Writes a recording of two channels over three sweeps with cfswrite, reads
% it back with cfsread, and prints what came back.
%
% Run from Octave with the build directory and inst/ on the path:
%   addpath('build', 'inst'); cd examples; recordings_example

file = [tempname() '.cfs'];
rate = 10000;

% Three sweeps of different lengths; each a matrix with one column per
% channel. Stored as int16: cfswrite chooses each scale from the data.
sweeps = cell(1, 3);
for s = 1:3
  t = (0:500 * s - 1)' / rate;
  sweeps{s} = [10 * sin(2 * pi * 50 * t), 0.2 * cos(2 * pi * 50 * t)];
end
cfswrite(file, sweeps, 'names', {'Voltage', 'Current'}, 'yUnits', {'mV', 'nA'}, ...
         'interval', 1 / rate, 'dataType', 'int16', 'comment', 'Two channels, three sweeps');

d = cfsread(file);
cfsdisp(d);
for s = 1:numel(d.sections)
  v = d.sections(s).data{1};
  fprintf('sweep %d: %d points over %.3f s, voltage peak %.3f mV (%.2g mV from the written peak)\n', ...
          s, numel(v), d.sections(s).time{1}(end), max(v), max(v) - max(sweeps{s}(:, 1)));
end

% The same file with a section variable and a file variable, from the struct
% that cfsread returned: append two sweeps labelled by a section variable.
d.sectionVars = struct('description', 'Condition', 'units', '', 'type', 7, 'size', 20);
for s = 1:numel(d.sections)
  d.sections(s).vars = {sprintf('baseline %d', s)};
end
d.fileVars = struct('description', 'Sample rate', 'units', 'Hz', 'type', 6, 'value', rate);
cfswrite(file, d);
more = cfsread(file, 'sections', [1 2]);
cfswrite(file, more, 'append', true);
e = cfsread(file, 'range', [0 0.01], 'channels', 'Current');
fprintf('%d sweeps now; sample rate %g Hz; sweep 5 is ''%s'', its first 10 ms hold %d points\n', ...
        numel(e.sections), e.fileVars(1).value, e.sections(5).vars{1}, numel(e.sections(5).data{1}));
delete(file);
