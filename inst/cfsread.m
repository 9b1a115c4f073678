function [d, varargout] = cfsread (file, varargin)
  % CFSREAD  Read a CFS data file: its description and its samples.
  %
  %   d = cfsread(file)
  %   d = cfsread(file, 'sections', s, 'channels', c, 'range', [x0 x1], 'raw', true)
  %
  %   d holds everything that cfsinfo returns, and in each data section
  %   d.sections(s) two cells with one entry per channel of d.channels:
  %     data{k}  a column of the samples in physical units,
  %              stored value * yScale + yOffset
  %     time{k}  their x values, xOffset + i * xScale for element i (from
  %              0), as a row; in Octave it is a range, which takes no
  %              memory however long the channel is
  %   and d.raw says whether data holds stored values (see 'raw').
  %
  %   Options (names in any case):
  %     'sections'  data section numbers (from 1), in the order wanted
  %     'channels'  the file's channel numbers (from 0), or channel names
  %                 (a text or a cell of texts); d.channels(k) says which
  %     'range'     [x0 x1]: only the elements whose x value lies in
  %                 x0 <= x <= x1, read through the first element and the
  %                 count; a range past the end gives the elements up to
  %                 the end, or none. The x values are those the file
  %                 describes, xOffset + i * xScale with its single-
  %                 precision offset and step (at 20 kHz the step is
  %                 4.99999987e-05 and element 200 lies at 0.0099999997),
  %                 and an element belongs to [x0 x1] when its x value is
  %                 within their precision of it: a millionth of a step
  %                 plus 2^-24 of |xOffset| + i * |xScale|, at most a
  %                 quarter step. So [0.010 0.030] at 20 kHz gives the
  %                 401 elements 200 to 600, both ends included, and a
  %                 window whose ends fall between elements gives those
  %                 inside it
  %     'raw'       true: data{k} holds the stored values in their own
  %                 class (int16, uint16, int32, single or double),
  %                 unscaled: a quarter of the memory for int16
  %   Only what is asked for is read.
  %
  %   Errors have identifiers tolvexan:...: tolvexan:open (missing, foreign
  %   or damaged file), tolvexan:badOption, tolvexan:noSection,
  %   tolvexan:noChannel, tolvexan:read (a refusal while reading, a failed
  %   piece of samples included, and samples that the file describes but
  %   does not hold, which would otherwise read as zeros). The file is
  %   closed on every path.
  %
  %   Example:
  %     d = cfsread('recording.cfs', 'channels', 'Voltage', 'sections', 2);
  %     plot(d.sections(1).time{1}, d.sections(1).data{1});
  %     xlabel(d.channels(1).xUnits); ylabel(d.channels(1).yUnits);
  %
  %   See also CFSINFO, CFSWRITE, CFSPLOT, CFSDISP.
  if (nargin < 1 || nargout > 1)
    error ('tolvexan:badArgument', 'usage: d = cfsread (file, name, value, ...)');
  end
  opts = cfs_options (varargin, struct ('sections', ':', 'channels', ':', ...
                                        'range', [], 'raw', false), 'cfsread');
  range = opts.range;
  if (~ (isnumeric (range) && isempty (range)) ...
      && ~ (isnumeric (range) && isreal (range) && ~ issparse (range) && numel (range) == 2 ...
            && ~ any (isnan (range(:)))))
    error ('tolvexan:badOption', 'cfsread: range must be [x0 x1], two real numbers, not %s', ...
           cfs_shown (range));
  end
  range = double (range);
  raw = cfs_flag (opts.raw, 'raw', @(varargin) error ('tolvexan:badOption', ['cfsread: ' varargin{1}], ...
                                                     varargin{2:end}));
  if (isnumeric (opts.sections) && isempty (opts.sections))
    opts.sections = zeros (1, 0);
  end

  h = cfs_open (file, 0);
  closer = onCleanup (@() cfs_close (h));
  [d, table] = cfs_info_read (h, file, opts.sections, opts.channels);
  d.raw = raw;

  % A failed piece, and a read that delivers fewer elements than the
  % section's points (the rest would be zeros), only warn in the module:
  % the warnings are looked for after each channel's reads and become
  % errors, with every warning shown while the samples are read, so that a
  % script's own settings cannot hide them. They are the only warnings
  % that these reads can give, so the last one tells that one was given.
  states = cfs_warnings_shown ();
  restore = onCleanup (@() warning (states));
  failed = 'An error has occurred during reading the channel data!';
  short = 'cfsGetChanData: only ';

  chans = [d.channels.number];
  nk = numel (chans);
  classes = cell (1, nk);
  for k = 1:nk
    classes{k} = d.channels(k).className;
  end
  types = [d.channels.dataType];
  ns = numel (d.sections);
  numbers = [d.sections.number];
  % Every decision of the loop below is taken here, on whole matrices (a
  % row per channel, a column per section): which elements, whether to
  % scale, and whether the time axis is a plain range. What is left for
  % the loop, which a file of many short sweeps runs thousands of times,
  % is the module's call and the arithmetic.
  XS = table.xScale;
  XO = table.xOffset;
  A = table.yScale;
  B = table.yOffset;
  COUNT = table.points;
  FIRST = zeros (size (COUNT));
  if (~ isempty (range))
    for i = 1:numel (COUNT)
      [FIRST(i), COUNT(i)] = cfs_span (range, XO(i), XS(i), COUNT(i));
    end
  end
  % A channel of a type that the commands do not read (a file from
  % elsewhere) is refused before its reads, which would close the file.
  for k = find (any (COUNT > 0, 2))'
    if (isempty (cfs_types (types(k))))
      cfs_fail ('read', sprintf ('read channel %d of', chans(k)), file, sprintf ( ...
                'its data type code %d is not one of the sample types (2 to 6)', types(k)));
    end
  end
  SCALED = ~ raw & (A ~= 1 | B ~= 0);
  RANGE = FIRST == 0 & COUNT > 1 & XS ~= 0 & isfinite (XS) & isfinite (XO);
  LAST = XO + (COUNT - 1) .* XS;
  big = SCALED & COUNT > 65536 & exist ('OCTAVE_VERSION', 'builtin') ~= 0;
  SCALED = SCALED & ~ big;
  D = cell (nk, ns);
  D(COUNT == 0) = {zeros(0, 1)};
  for k = 1:nk
    c = chans(k);
    type = types(k);
    first = FIRST(k, :);
    count = COUNT(k, :);
    scaled = SCALED(k, :);
    a = A(k, :);
    b = B(k, :);
    row = D(k, :);
    lastwarn ('');
    for i = find (count > 0)
      x = tolvexan ('cfsGetChanData', h, c, numbers(i), first(i), count(i), type);
      if (scaled(i))
        x = x * a(i) + b(i);
      end
      row{i} = x;
    end
    D(k, :) = row;
    % Only D may hold the columns now, so that they can change in place.
    row = {};
    x = [];
    said = lastwarn ();
    if (strcmp (said, failed))
      cfs_fail ('read', sprintf ('read channel %d of', c), file, ...
                'the library refused a piece of its samples');
    elseif (strncmp (said, short, numel (short)))
      cfs_fail ('read', sprintf ('read channel %d of', c), file, ...
                'the library delivered fewer of its samples than the file describes');
    end
  end
  for i = find (big(:))'
    % Octave's compound operators work in place, where x = x * a + b would
    % take and fault in two more columns of this size (in Octave 7.3, ten
    % times the time). Written for eval, so that MATLAB, which has no such
    % operators, still parses the file.
    x = D{i};
    D{i} = [];
    a = A(i);
    b = B(i);
    eval ('x *= a; x += b;');
    D{i} = x;
  end
  x = [];
  if (raw)
    for i = 1:numel (D)
      D{i} = feval (classes{mod(i - 1, nk) + 1}, D{i});
    end
  end
  % Octave keeps a range as three numbers however long it is; a range can
  % count one element more or less than asked (its end is rounded), and
  % those few are made element by element, as are partial reads.
  T = cell (nk, ns);
  for i = find (RANGE(:))'
    T{i} = XO(i) : XS(i) : LAST(i);
  end
  for i = find (~ RANGE(:) | cellfun ('prodofsize', T(:)) ~= COUNT(:))'
    T{i} = cfs_time (XO(i), XS(i), FIRST(i), COUNT(i));
  end
  data = reshape (mat2cell (D', ones (1, ns), nk), 1, ns);
  time = reshape (mat2cell (T', ones (1, ns), nk), 1, ns);
  if (ns > 0)
    [d.sections.data] = data{:};
    [d.sections.time] = time{:};
  else
    d.sections = reshape (struct ('number', {}, 'flags', {}, 'flagNumbers', {}, 'bytes', {}, ...
                                  'vars', {}, 'channels', {}, 'data', {}, 'time', {}), 1, 0);
  end
  cfs_check_record ('read', 'read', file);
end
