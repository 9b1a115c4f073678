function d = cfsread (file, varargin)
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
  %                 the end, or none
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
  if (nargin < 1)
    error ('tolvexan:badArgument', 'usage: d = cfsread (file, name, value, ...)');
  end
  opts = cfs_options (varargin, struct ('sections', ':', 'channels', ':', ...
                                        'range', [], 'raw', false), 'cfsread');
  range = opts.range;
  if (~ isempty (range) && ~ (isnumeric (range) && isreal (range) && numel (range) == 2 ...
                              && ~ any (isnan (range(:)))))
    error ('tolvexan:badOption', 'cfsread: range must be [x0 x1]');
  end
  range = double (range);
  raw = opts.raw;
  if (~ ((islogical (raw) || isnumeric (raw)) && isscalar (raw)))
    error ('tolvexan:badOption', 'cfsread: raw must be true or false');
  end
  raw = logical (raw);
  if (isnumeric (opts.sections) && isempty (opts.sections))
    opts.sections = zeros (1, 0);
  end

  h = cfs_open (file, 0);
  closer = onCleanup (@() cfs_close (h));
  [d, table] = cfs_info_read (h, file, opts.sections, opts.channels);
  d.raw = raw;

  chans = [d.channels.number];
  types = [d.channels.dataType];
  ns = numel (d.sections);
  numbers = [d.sections.number];
  XS = table.xScale;
  XO = table.xOffset;
  COUNT = table.points;
  FIRST = zeros (size (COUNT));
  if (~ isempty (range))
    for i = 1:numel (COUNT)
      [FIRST(i), COUNT(i)] = cfs_span (range, XO(i), XS(i), COUNT(i));
    end
  end
  % Every chosen channel of every chosen section in one call of the native
  % helper, which scales as it reads and refuses what cannot be read.
  D = cfs_native_call ('read', file, h, chans, numbers, types, FIRST, COUNT, ...
                       table.yScale, table.yOffset, raw);
  RANGE = FIRST == 0 & COUNT > 1 & XS ~= 0 & isfinite (XS) & isfinite (XO);
  LAST = XO + (COUNT - 1) .* XS;
  nk = numel (chans);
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
  data = cfs_by_section (D);
  time = cfs_by_section (T);
  if (ns > 0)
    [d.sections.data] = data{:};
    [d.sections.time] = time{:};
  else
    d.sections = reshape (struct ('number', {}, 'flags', {}, 'flagNumbers', {}, 'bytes', {}, ...
                                  'vars', {}, 'channels', {}, 'data', {}, 'time', {}), 1, 0);
  end
  cfs_check_record ('read', 'read', file);
end
