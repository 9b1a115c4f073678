function dump_read (file, out, varargin)
  % Reads file with cfsread (options varargin) and leaves what it read for
  % the Python tests: out.json holds everything but the samples and times,
  % out.bin every section's data{k} and then time{k}, channel by channel, as
  % doubles (raw data in their own class first converted: exact for every
  % stored type).
  d = cfsread (file, varargin{:});
  fid = fopen ([out '.bin'], 'w');
  closer = onCleanup (@() fclose (fid));
  counts = zeros (0, 2);
  classes = {};
  for s = 1:numel (d.sections)
    for k = 1:numel (d.channels)
      x = d.sections(s).data{k};
      t = d.sections(s).time{k};
      fwrite (fid, double (x), 'double');
      fwrite (fid, double (t), 'double');
      counts(end + 1, :) = [numel(x), numel(t)];
      classes{end + 1} = class (x);
    end
  end
  % (jsonencode of Octave 7.3 aborts on an empty struct array or cell.)
  if (numel (d.sections) > 0)
    d.sections = rmfield (d.sections, {'data', 'time'});
    d.counts = counts;
    d.classes = classes;
  else
    d.sections = [];
    d.counts = [];
    d.classes = [];
  end
  f = fopen ([out '.json'], 'w');
  fputs (f, jsonencode (d));
  fclose (f);
end
